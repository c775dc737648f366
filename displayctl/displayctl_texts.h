#pragma once

#include "i18n.h"
#include "image_generator.h"
#include "modbus_channel.h"
#include "port_lock.h"
#include "text_send.h"

#include <QString>

#include <string>

// Every text displayctl shows a person, in English; po/displayctl holds their
// translations. displayctl-prepare's own texts are in prepare_texts.h, in the
// same catalogue. Where a text is the window's message (the port, the file,
// the text lines), the Portuguese catalogue gives the window's exact words.
namespace texts {

// The help of every command.
inline constexpr const char *kUsage = N_("Usage: %s [options]");
inline constexpr const char *kOptionsHeading = N_("Options:");
inline constexpr const char *kHelpOption = N_("Show this help and exit.");
inline constexpr const char *kVersionOption = N_("Show the version and exit.");
inline constexpr const char *kExitStatuses =
    N_("Exit status: 0 done, 1 refused or failed (the reason on stderr), 2 usage error");
inline constexpr const char *kQuietOption =
    N_("Show neither the progress nor the summary; errors and warnings always appear.");
// %s: what is traced.
inline constexpr const char *kTraceOption =
    N_("Show on stderr, timestamped and in hexadecimal, %s.");
// %s: what the time is for; %d: its default.
inline constexpr const char *kMillisecondsOption = N_("%s (default: %d).");
inline constexpr const char *kStrictOption =
    N_("Treat every warning as an error: exit with 1 before writing or sending.");

// Usage errors; %s is what was typed.
inline constexpr const char *kUnknownOption = N_("unknown option '%s'");
inline constexpr const char *kUnknownOptions = N_("unknown options: %s");
inline constexpr const char *kMissingValue = N_("missing value after '%s'");
inline constexpr const char *kUnexpectedValue = N_("unexpected value after '%s'");
inline constexpr const char *kMissingArguments = N_("missing arguments: %s");
inline constexpr const char *kExtraArguments = N_("too many arguments: %s");
// The option, the least and the most, what was typed.
inline constexpr const char *kNeedsWholeNumber =
    N_("--%s needs a whole number from %d to %d, not '%s'");
// %s: the command, as "displayctl convert".
inline constexpr const char *kTryHelp = N_("Try '%s --help'.");
inline constexpr const char *kMissingCommand = N_("missing command");
inline constexpr const char *kUnknownCommand = N_("unknown command '%s'");

// displayctl's own help.
inline constexpr const char *kCommandArguments = N_("COMMAND [ARGUMENTS]");
inline constexpr const char *kCommands =
    N_("Commands:\n"
       "  convert      convert a PNG into the transfer image\n"
       "  send-image   send a picture through the serial port\n"
       "  send-text    write the two text lines over Modbus RTU\n"
       "  list-ports   list the serial ports\n"
       "  prepare      prepare any photo or logo for the device\n"
       "\n"
       "'displayctl COMMAND --help' describes each command.");

// convert.
inline constexpr const char *kConvertArguments = N_("INPUT.png OUTPUT.bin|-");
inline constexpr const char *kConvertSummary =
    N_("Converts a 342 x 134 PNG into the 46852-byte transfer image.\n"
       "With OUTPUT '-' the picture goes to standard output, which cannot be a terminal.");
inline constexpr const char *kPreviewOption =
    N_("Also write the 256-colour picture that the device would show ('-': standard output).");
inline constexpr const char *kPreviewValue = N_("FILE.png");
inline constexpr const char *kNoBinaryOnTerminal =
    N_("I do not write the binary picture to a terminal; redirect the output (> FILE.bin)");
// %s: the preview's name.
inline constexpr const char *kPreviewNotEncoded = N_("%s: the preview could not be encoded as PNG");

// list-ports.
inline constexpr const char *kLongOption =
    N_("Add what the system knows of each port: USB description, manufacturer,\n"
       "serial number and the link in /dev/serial/by-id.");
inline constexpr const char *kListPortsSummary =
    N_("Lists, one per line, the serial ports that can be opened, by the same rule\n"
       "as the window.");
// The keys of list-ports -l.
inline constexpr const char *kDescriptionKey = N_("description");
inline constexpr const char *kManufacturerKey = N_("manufacturer");
inline constexpr const char *kSerialNumberKey = N_("serial");

// send-image.
inline constexpr const char *kSendImageArguments = N_("PORT FILE");
inline constexpr const char *kSendImageSummary =
    N_("Sends the start-of-image command and the transfer image through PORT.\n"
       "FILE is a 342 x 134 PNG, converted as the window converts it, or a\n"
       "46852-byte transfer image (as 'convert' writes it), sent as it is.");
inline constexpr const char *kTraceImage = N_("everything that goes on the line");
inline constexpr const char *kSettleOption = N_("Pause after the start-of-image command");
inline constexpr const char *kSendImageExits =
    N_("130, 143 or 129 interrupted by SIGINT, SIGTERM or SIGHUP\n"
       "(the line stays quiet for --settle-ms before the exit)");
inline constexpr const char *kSomeSignal = N_("a signal");
// The port, the signal, the bytes delivered, the picture's bytes, the settle time.
inline constexpr const char *kInterrupted =
    N_("%s: picture upload interrupted by %s with %zu of %zu bytes delivered to the port\n"
       "the device is discarding the partial picture; the port stayed quiet for %d ms "
       "(--settle-ms)\n"
       "wait until the line has been quiet for the device's time (a few seconds) before "
       "sending again, or the new picture mixes with the partial one");
// The summary after an upload: bytes, seconds, kilobytes a second.
inline constexpr const char *kUploadSummary = N_("%zu bytes in %s s (%s kB/s)");
// The progress bar's tail: kilobytes a second, seconds left.
inline constexpr const char *kUploadRate = N_("%s kB/s, %s s left");

// send-text.
inline constexpr const char *kSendTextArguments = N_("PORT LINE1 LINE2");
inline constexpr const char *kSendTextSummary =
    N_("Writes the two text lines to the device (slave 1) over Modbus RTU:\n"
       "the text-write value to register 12901, then registers\n"
       "16000 to 16031. Each line takes up to 32 Latin-1 characters.");
inline constexpr const char *kTraceText = N_("every Modbus request and its answer");
inline constexpr const char *kTimeoutOption = N_("How long to wait for the device's answer");
inline constexpr const char *kRetriesOption =
    N_("How many times to repeat an unanswered request (default: 1).");

// The window's messages.
// %s: the port.
inline constexpr const char *kConnectFailed = N_("Could not connect to port %s");
inline constexpr const char *kPortBusy = N_("the port is in use by another program");
inline constexpr const char *kPortLost = N_("Port disconnected.");
// %s: the characters.
inline constexpr const char *kUnsupportedCharacters =
    N_("The text contains characters that the device cannot show: %s\nNothing was sent.");
// The register, and why.
inline constexpr const char *kTextWriteFailedRegister =
    N_("Sending the text failed at the write of register %u: %s.");
// The first and last register, and why.
inline constexpr const char *kTextWriteFailedRegisters =
    N_("Sending the text failed at the write of registers %u to %u: %s.");
inline constexpr const char *kModbusNoAnswer = N_("the device did not answer");
inline constexpr const char *kModbusRefused = N_("the device refused the request");
inline constexpr const char *kModbusBadAnswer = N_("the device's answer arrived corrupted");
inline constexpr const char *kModbusPortError = N_("serial port error");
inline constexpr const char *kModbusChannelClosed = N_("the Modbus channel is closed");
// Not marked: said in English in every language, as it always has been.
inline constexpr const char *kPortStuck = "the port did not take its output";
inline constexpr const char *kWrongSize =
    N_("Picture of unsuitable dimensions! Required dimensions: 134x342");
inline constexpr const char *kFileUnreadable =
    N_("Could not read the selected file. Check that it exists and that you may read it.");
inline constexpr const char *kNotPng =
    N_("The selected file is not a PNG picture. Choose a PNG file of 342x134 pixels.");
inline constexpr const char *kCorruptPng =
    N_("Could not decode the picture: the PNG file is incomplete or corrupted. "
       "Choose another file.");
inline constexpr const char *kUnsupportedFormat =
    N_("Unsupported picture format: the picture needs 3 or 4 channels of 8 bits (RGB or "
       "RGBA). Convert it to 8-bit RGB or RGBA and try again.");

// Connecting to the port.
inline constexpr const char *kDialoutHint =
    N_("hint: serial ports usually belong to the dialout group; join it "
       "(sudo usermod -aG dialout $USER) and open a new session.");
// %s: the system's reason.
inline constexpr const char *kNotATerminal = N_("not a terminal (%s)");
// The reason, and how many attempts.
inline constexpr const char *kAfterAttempts = N_("%s (%d attempts)");

// Files.
inline constexpr const char *kNotARegularFile = N_("not a regular file");
// %zu: the transfer image's size; %s: the file's size.
inline constexpr const char *kNeitherPngNorTransfer =
    N_("not a PNG picture nor a transfer image of %zu bytes (it has %s bytes)");
// %zu: the transfer image's size.
inline constexpr const char *kMoreThan = N_("more than %zu");
inline constexpr const char *kStandardOutput = N_("standard output");
// %s: the system's reason.
inline constexpr const char *kStandardOutputFailed = N_("standard output: %s");
inline constexpr const char *kTransferImageFormat = N_("the transfer image");
// The output, and the format its name says.
inline constexpr const char *kNameSaysNotTransfer =
    N_("%s: the name says %s, but the output is the transfer image; use .bin");
inline constexpr const char *kNameSaysNotPng =
    N_("%s: the name says %s, but the output is PNG; use .png");
inline constexpr const char *kPreviewNeedsPngName =
    N_("%s: the preview is PNG; the name must end in .png");
// The output, and the input.
inline constexpr const char *kSameAsInput =
    N_("%s: is the same file as the input %s; nothing was written");
inline constexpr const char *kStandardOutputTwice =
    N_("standard output: asked for two outputs; nothing was written");
// The output, and the other output.
inline constexpr const char *kSameAsOtherOutput =
    N_("%s: is the same file as the other output, %s; nothing was written");
// The helper program, and the folder it was looked for in.
inline constexpr const char *kPrepareHelperMissing =
    N_("prepare: the program %s was not found beside %s; reinstall the package");

// Warnings; %s is the warning.
inline constexpr const char *kWarning = N_("warning: %s");
inline constexpr const char *kStrictError = N_("error (--strict): %s");
// The file, and how many colour keys.
inline constexpr const char *kTooManyColours =
    N_("%s: %d colours that the device tells apart; it shows up to 256 and merges the others "
       "into the nearest ones. Use 'displayctl prepare'.");
// The file, and how many colours.
inline constexpr const char *kSharedColourKeys =
    N_("%s: %d colours share their colour key with others and show as one on the device. "
       "Use 'displayctl prepare'.");
// The line's number, its characters, the characters the device takes, what is dropped.
inline constexpr const char *kLineTooLong =
    N_("line %d has %zu characters; the device takes the first %zu, and \"%s\" is left out.");

// The trace of the line.
inline constexpr const char *kTraceSlave = N_("slave %u, %s");
// The exception code, and the function.
inline constexpr const char *kTraceException = N_("exception %u to function %u");
// The register, and its value.
inline constexpr const char *kTraceWritesRegister = N_("writes register %u = %u");
inline constexpr const char *kTraceConfirmsRegister = N_("confirms register %u = %u");
// The first register, the last, and how many.
inline constexpr const char *kTraceWritesRegisters = N_("writes registers %u to %u (%u)");
inline constexpr const char *kTraceConfirmsRegisters = N_("confirms registers %u to %u (%u)");
inline constexpr const char *kTraceFunction = N_("function %u");
inline constexpr const char *kTraceTooShort = N_("frame too short");
inline constexpr const char *kTraceCrcOk = N_("CRC ok");
// %s: the right CRC's bytes.
inline constexpr const char *kTraceCrcWrong = N_("CRC wrong (the right one would be %s)");
// %s: why.
inline constexpr const char *kTraceNoAnswer = N_("no answer: %s");
// The block, the blocks, the bytes in each.
inline constexpr const char *kTraceBlock = N_("picture: block %zu/%zu, %zu bytes");

} // namespace texts

// The text in the user's language, for Qt's strings.
QString trText(const char *english);

// Why a port was not opened, in the user's language: the busy text, or the
// system's or serial library's own words.
std::string portProblemText(const PortFailure &failure);

// Why a Modbus request failed, in the user's language, libmodbus's own words
// after it ("the device did not answer (Connection timed out)").
std::string modbusFailureText(const ModbusFailure &failure);

// The failed write of a text send, naming its register or registers, and why.
std::string textWriteFailedText(const TextWriteFailure &failure);

// Why a PNG is not made into a transfer image, in the user's language.
std::string imageRefusalText(ImageRefusal why);

// A decimal in the user's LC_NUMERIC with the given number of decimals,
// rounded half away from zero.
std::string decimal(double value, int decimals);
