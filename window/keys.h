#pragma once

// The names of the window's controls. Each is also the control's Qt objectName.
namespace keys {

inline constexpr const char *kPortSelector = "-COMBOUSB-";
inline constexpr const char *kRefresh = "-UP-";
inline constexpr const char *kConnect = "-COM-";
inline constexpr const char *kFileField = "file_select";
inline constexpr const char *kChooseFile = "-SEL-";
inline constexpr const char *kLoadImage = "Carregar Imagem";
inline constexpr const char *kSendImage = "-ENVIARIMG-";
inline constexpr const char *kConversionBar = "barimg";
inline constexpr const char *kUploadBar = "bar";
inline constexpr const char *kPercent = "percent";
inline constexpr const char *kLine1 = "txt_1";
inline constexpr const char *kLine2 = "txt_2";
inline constexpr const char *kSendText = "-ENVIARTXT-";
inline constexpr const char *kImageView = "img_frame";
inline constexpr const char *kPreviewLine1 = "txt_l1";
inline constexpr const char *kPreviewLine2 = "txt_l2";

// Not a control: the event of the window being closed.
inline constexpr const char *kWindowClosed = "__WINDOW_CLOSED__";

} // namespace keys
