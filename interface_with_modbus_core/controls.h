#pragma once

#include <array>
#include <cstddef>

// The window's controls that the program names.
enum class Control {
    PortSelector,
    Refresh,
    Connect,
    FileField,
    ChooseFile,
    LoadImage,
    SendImage,
    ConversionBar,
    UploadBar,
    Percent,
    Line1,
    Line2,
    SendText,
    ImageView,
    PreviewLine1,
    PreviewLine2,
};

struct ControlName {
    Control control;
    const char *key;   // also the control's Qt objectName
    const char *label; // the text a button starts with; empty for the others
};

// In the order of the enum, which the static_assert below holds.
inline constexpr std::array kControls = {
    ControlName{Control::PortSelector, "-COMBOUSB-", ""},
    ControlName{Control::Refresh, "-UP-", "Atualizar"},
    ControlName{Control::Connect, "-COM-", "Conectar"},
    ControlName{Control::FileField, "file_select", ""},
    ControlName{Control::ChooseFile, "-SEL-", "..."},
    ControlName{Control::LoadImage, "Carregar Imagem", "Carregar Imagem"},
    ControlName{Control::SendImage, "-ENVIARIMG-", "Enviar Imagem"},
    ControlName{Control::ConversionBar, "barimg", ""},
    ControlName{Control::UploadBar, "bar", ""},
    ControlName{Control::Percent, "percent", ""},
    ControlName{Control::Line1, "txt_1", ""},
    ControlName{Control::Line2, "txt_2", ""},
    ControlName{Control::SendText, "-ENVIARTXT-", "Enviar"},
    ControlName{Control::ImageView, "img_frame", ""},
    ControlName{Control::PreviewLine1, "txt_l1", ""},
    ControlName{Control::PreviewLine2, "txt_l2", ""},
};

constexpr bool controlsInEnumOrder()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (static_cast<std::size_t>(kControls[i].control) != i)
            return false;
    }
    return true;
}
static_assert(controlsInEnumOrder(), "kControls must list every Control in enum order");

constexpr const char *keyOf(Control control)
{
    return kControls[static_cast<std::size_t>(control)].key;
}

constexpr const char *labelOf(Control control)
{
    return kControls[static_cast<std::size_t>(control)].label;
}

// The connect button's label while the operator is connected.
inline constexpr const char *kDisconnectLabel = "Desconectar";
