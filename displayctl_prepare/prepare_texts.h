#pragma once

#include "i18n.h"

// Every text of `displayctl prepare` (displayctl-prepare), in English; its
// translations are in po/displayctl with displayctl's own.
namespace texts {

inline constexpr const char *kPrepareArguments = N_("INPUT OUTPUT.png");
inline constexpr const char *kPrepareSummary =
    N_("Makes of any picture (PNG, JPEG, BMP, GIF, WebP, TIFF, SVG) a 342 x 134 PNG of\n"
       "up to 256 colours that the device shows exactly as written. The last line on\n"
       "stderr says how the picture was fitted and what was cut, how many colours it\n"
       "uses and the distance (CIEDE2000) from the fitted picture and from the plain\n"
       "average of the same window, per pixel and blurred.\n"
       "INPUT is a file of at most 256 MiB, or '-' for standard input. It is decoded\n"
       "in a confined process that never follows an SVG's references to other files;\n"
       "where the kernel has Landlock, that process can read none of the user's files\n"
       "either (without Landlock it could, though nothing in it asks to).");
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
    N_("--background needs six hexadecimal digits RRGGBB, not '%s'");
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

// The picture readers' refusals (RefusalReason); refusalText says them.
inline constexpr const char *kFileNotFound = N_("file not found");
inline constexpr const char *kIsAFolder = N_("is a folder, not a picture");
inline constexpr const char *kNoReadPermission = N_("no permission to read");
inline constexpr const char *kEmptyFile = N_("empty file");
inline constexpr const char *kNotRegularFile = N_("not a regular file");
// %s: the most mebibytes.
inline constexpr const char *kInputTooLarge =
    N_("the input is larger than %s MiB, the most that is read");
inline constexpr const char *kInputEmpty = N_("the input is empty");
inline constexpr const char *kInputTerminal = N_("standard input is a terminal, not a picture");
// %s: the system's reason.
inline constexpr const char *kInputUnreadable = N_("the input could not be read (%s)");
// %s: the seconds waited.
inline constexpr const char *kInputDidNotEnd = N_("the input did not end within %s s");
// Said instead of '-' as the input's name.
inline constexpr const char *kStandardInput = N_("standard input");
inline constexpr const char *kUnreadableFormat = N_("not a picture in a readable format");
inline constexpr const char *kCropNeedsSize = N_("--crop needs a positive width and height");
// The crop's X, Y, width and height, and the picture's width and height.
inline constexpr const char *kCropOutside =
    N_("--crop %s,%s,%s,%s goes outside the picture, which has %s x %s pixels");
// %s: the most mebibytes.
inline constexpr const char *kSvgTooBig = N_("the SVG has more than %s MiB");
inline constexpr const char *kSvgNotDrawn = N_("the SVG could not be drawn");
inline constexpr const char *kNoMemoryForColours = N_("not enough memory to reduce the colours");
// %s: the system's reason.
inline constexpr const char *kReaderNotStarted =
    N_("the isolated reader could not be started (%s)");
// The signal's number and name.
inline constexpr const char *kReaderSignal =
    N_("the picture reader failed on this picture (signal %s, %s)");
// %s: the exit status.
inline constexpr const char *kReaderExit =
    N_("the picture reader failed on this picture (exit %s)");
// The declared width and height, and the file's bytes.
inline constexpr const char *kDeclaresTooMuch =
    N_("the picture declares %s x %s pixels, which do not fit in its %s bytes");
inline constexpr const char *kIncomplete =
    N_("the picture is incomplete: the file ends before the pixels it declares");
// The width and height, and the most megapixels.
inline constexpr const char *kTooManyPixels =
    N_("the picture has %s x %s pixels; at most %s megapixels are read");
inline constexpr const char *kOverBudget = N_("the picture needs more time or memory than allowed");
// The width and height, and the most pixels a side.
inline constexpr const char *kSideTooLong =
    N_("the picture has %s x %s pixels; at most %s pixels a side are read");
// The format, the width, the height and the most megapixels of that format.
inline constexpr const char *kOverBudgetWhole =
    N_("the picture needs more time or memory than allowed (a %s of %s x %s pixels; up to %s "
       "megapixels are read in that format)");
// The scans, the width and the height.
inline constexpr const char *kOverBudgetJpeg =
    N_("the picture needs more time or memory than allowed (a JPEG of %s scans of %s x %s "
       "pixels)");
// The width and the height.
inline constexpr const char *kOverBudgetPng16 =
    N_("the picture needs more time or memory than allowed (a 16-bit PNG of %s x %s pixels)");
inline constexpr const char *kSvgzNotRead =
    N_("a compressed SVG (svgz) is not read: uncompress it first with gunzip");
inline constexpr const char *kSvgOwnReader = N_("SVG is read by its own reader");
inline constexpr const char *kNoPixels = N_("the picture has no pixels");
// %s: the decoder's own words.
inline constexpr const char *kNotDecoded = N_("the picture could not be decoded (%s)");
inline constexpr const char *kSvgEntities =
    N_("the SVG declares entities (DTD), which are not read");
inline constexpr const char *kSvgUndefinedEntities = N_("the SVG uses undefined entities");
// %s: the most levels.
inline constexpr const char *kSvgTooDeep = N_("the SVG nests elements more than %s levels deep");
// %s: the most elements.
inline constexpr const char *kSvgTooManyElements = N_("the SVG has more than %s elements");
inline constexpr const char *kSvgOutsideStyles = N_("the SVG imports outside style sheets");
// The line, and the XML reader's own words.
inline constexpr const char *kSvgNotXml = N_("the SVG is not valid XML (line %s: %s)");
// %s: the most levels.
inline constexpr const char *kSvgUseTooDeep = N_("the SVG chains <use> more than %s levels deep");
// %s: the most elements.
inline constexpr const char *kSvgMultiplies =
    N_("the SVG would draw more than %s elements (<use> that multiply)");
inline constexpr const char *kSvgUseCycle = N_("the SVG has a <use> that refers to itself");
inline constexpr const char *kSvgUnreadable = N_("the SVG could not be read");
inline constexpr const char *kSvgNested =
    N_("the SVG carries another SVG inside it, which is not read");
// %s: why the picture it carries is refused.
inline constexpr const char *kSvgRefusedPicture = N_("the SVG carries a refused picture: %s");
// %s: the most megapixels.
inline constexpr const char *kSvgPicturesTooLarge =
    N_("the SVG carries pictures of more than %s megapixels in all");
inline constexpr const char *kSvgBadSize =
    N_("the picture has no pixels (the SVG's size is not valid)");

} // namespace texts

#include "refusal.h"

#include <QString>

// A refusal of the prepare library in the user's language: "FILE: why", or
// the why alone when file is empty.
QString refusalText(const Refusal &refused, const QString &file);
