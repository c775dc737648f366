#pragma once

#include "i18n.h"

// Every text of `displayctl prepare` (displayctl-prepare), in English; its
// translations are in po/displayctl with displayctl's own.
namespace texts {

inline constexpr const char *kPrepareArguments = N_("INPUT OUTPUT.png");
inline constexpr const char *kPrepareSummary =
    N_("Makes of any picture (PNG, JPEG, BMP, GIF, WebP, TIFF, SVG) a 342 x 134 PNG of up to "
       "256 colours\nthat the device shows exactly as written. The last line on stderr "
       "says\nhow the picture was fitted and what was cut, how many colours it uses and "
       "the\ndistance (CIEDE2000) from the fitted picture and from the plain average of "
       "the same\nwindow, per pixel and blurred.");
inline constexpr const char *kFitOption =
    N_("auto (default) chooses contain for graphics and for what cover would cut by more "
       "than a third, cover for the rest; cover fills the frame and cuts, contain adds "
       "borders, stretch distorts.");
// %s: the sides.
inline constexpr const char *kGravityOption =
    N_("Where cover keeps its window and contain puts the picture (default: cover follows "
       "the content, contain centres): %s.");
inline constexpr const char *kGravityValue = N_("SIDE");
inline constexpr const char *kCropOption =
    N_("Use only this rectangle of the picture, in pixels of the input; --fit fits it to "
       "the frame.");
inline constexpr const char *kCropValue = N_("X,Y,W,H");
inline constexpr const char *kResampleOption =
    N_("How the pixels are reduced: srgb (default: average of the stored values; thin "
       "lines and text turn dark), linear (average in linear light), mitchell (cubic "
       "filter, sharper).");
inline constexpr const char *kBackgroundOption =
    N_("Colour of the borders and under transparency (default 000000, black).");
inline constexpr const char *kNoDitherOption =
    N_("No error diffusion (for logos of flat colours).");

// "a, b or c": the first names, and the last.
inline constexpr const char *kChoiceList = N_("%s or %s");
// The option, its values, what was typed.
inline constexpr const char *kChoiceRefused = N_("--%s is %s, not '%s'");
// %s: what was typed.
inline constexpr const char *kCropNeedsFour =
    N_("--crop needs X,Y,W,H: four numbers separated by commas, not '%s'");
inline constexpr const char *kCropNeedsPositive =
    N_("--crop needs X and Y from 0 on and a positive width and height, not '%s'");
inline constexpr const char *kBackgroundNeedsHex =
    N_("--background needs six hexadecimal digits RRGGBB (or #RRGGBB), not '%s'");
inline constexpr const char *kNoPngOnTerminal =
    N_("I do not write the PNG picture to a terminal; redirect the output (> FILE.png)");
// %s: the input.
inline constexpr const char *kNotExact =
    N_("%s: the device would not show the result exactly; nothing was written");
// %s: the output.
inline constexpr const char *kPngNotEncoded = N_("%s: the PNG could not be encoded");

// The summary line: the output, the fit, the colours, whether the pixels
// were kept, and four CIEDE2000 distances.
inline constexpr const char *kPrepareSummaryLine =
    N_("%s: %s; %d colours%s; CIEDE2000 against the fitted input: %s per pixel, %s blurred; "
       "against the plain average of the window: %s per pixel, %s blurred");
inline constexpr const char *kPixelsKept = N_(", pixels unchanged");
// %d: the share cut, in per cent.
inline constexpr const char *kCoverCutWidth = N_("cover: %d %% of the width cut");
inline constexpr const char *kCoverCutHeight = N_("cover: %d %% of the height cut");
inline constexpr const char *kCoverNothingCut = N_("cover: nothing cut");
inline constexpr const char *kContainNothingCut = N_("contain: nothing cut");
inline constexpr const char *kStretchNothingCut = N_("stretch: nothing cut, proportions changed");

// The picture readers' refusals that are the same whatever the picture.
inline constexpr const char *kFileNotFound = N_("file not found");
inline constexpr const char *kIsAFolder = N_("is a folder, not a picture");
inline constexpr const char *kNoReadPermission = N_("no permission to read");
inline constexpr const char *kEmptyFile = N_("empty file");
inline constexpr const char *kUnreadableFormat = N_("not a picture in a readable format");

} // namespace texts
