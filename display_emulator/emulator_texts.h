#pragma once

#include "i18n.h"
#include "line_failure.h"

#include <string>

// Every text display-emulator shows a person, in English; po/display_emulator
// holds their translations. The event log on stderr ("command image-mode=1",
// "text ...") is a record for tools and tests, not a text, and stays as it is.
namespace texts {

inline constexpr const char *kUsage = N_("Usage: display-emulator [options]");
inline constexpr const char *kSummary =
    N_("Plays the display device on a serial line: takes the picture and the text lines "
       "and shows what the device would show.");
inline constexpr const char *kOptionsHeading = N_("Options:");
inline constexpr const char *kHelpOption = N_("Show this help and exit.");
inline constexpr const char *kPortOption =
    N_("Serial device to open; without it a pseudo-terminal is created.");
inline constexpr const char *kLinkOption =
    N_("Make PATH a symbolic link to the pseudo-terminal while the emulator runs.");
inline constexpr const char *kSnapshotOption =
    N_("Write the screen to this PNG after every change.");
inline constexpr const char *kNoWindowOption = N_("Show no window.");
inline constexpr const char *kTimeoutOption =
    N_("Quiet time after which a picture that stopped part-way is given up (2000).");
inline constexpr const char *kSilentTextOption = N_("Fault: leave the text requests unanswered.");
inline constexpr const char *kReplyLateOption =
    N_("Fault: answer the text requests N milliseconds late.");
inline constexpr const char *kBadCrcOption = N_("Fault: answer the text requests with a bad CRC.");
inline constexpr const char *kExceptionOption =
    N_("Fault: answer the text requests with this Modbus exception code (1-255).");
inline constexpr const char *kBaudPaceOption =
    N_("Fault: take bytes no faster than 115200 baud carries them.");
inline constexpr const char *kStopReadingOption =
    N_("Fault: take no more bytes from the line after N.");
inline constexpr const char *kDropAfterOption =
    N_("Fault: hang up the line after N bytes, as a pulled cable.");

// Usage errors; %s is what was typed.
inline constexpr const char *kUnknownOption = N_("unknown option '%s'");
inline constexpr const char *kUnexpectedArgument = N_("unexpected argument '%s'");
inline constexpr const char *kTakesNoValue = N_("option '%s' takes no value");
inline constexpr const char *kNeedsValue = N_("option '%s' needs a value");
inline constexpr const char *kLinkWithPort =
    N_("--link names the emulator's own pseudo-terminal and does not go with --port");
inline constexpr const char *kTryHelp = N_("Try 'display-emulator --help'.");
// The value refused: option, what it takes, what was typed.
inline constexpr const char *kBadValue = N_("%s needs %s, not '%s'");
inline constexpr const char *kNeedsMilliseconds = N_("a positive number of milliseconds");
inline constexpr const char *kNeedsLateMilliseconds =
    N_("a number of milliseconds from 1 to 600000");
inline constexpr const char *kNeedsExceptionCode = N_("a Modbus exception code from 1 to 255");
inline constexpr const char *kNeedsBytes = N_("a number of bytes");
inline constexpr const char *kNeedsBytesFromOne = N_("a number of bytes from 1");

// The line; %s is the device's path, and the system's reason follows.
inline constexpr const char *kCannotOpen = N_("cannot open %s");
inline constexpr const char *kCannotSetUp = N_("cannot set up %s");
inline constexpr const char *kCannotCreatePty = N_("cannot create a pseudo-terminal");
inline constexpr const char *kCannotNamePty = N_("cannot name the pseudo-terminal");
// --link; %s is the link's path.
inline constexpr const char *kLinkPathTaken =
    N_("%s exists and is not the emulator's link; remove it or choose another path");
inline constexpr const char *kCannotLink = N_("cannot make the link %s");

// The window; %s is the port's path.
inline constexpr const char *kWindowTitle = N_("display-emulator: %s");
inline constexpr const char *kConnectHint = N_("Connect the program to port %s");
inline constexpr const char *kReceiving = N_("Receiving on port %s");

} // namespace texts

// Why the line was not had, in the user's language, the system's reason after it.
std::string lineFailureText(const LineFailure &failure);
