#pragma once

#include <optional>
#include <string>
#include <vector>

// Faults a device or its line may have, switched on from the command line so
// that tests can show what the program does about each.
struct EmulatorFaults {
    bool silentText = false;         // leave text requests unanswered, as a deaf device would
    int replyLateMs = 0;             // answer text requests this much later
    bool badCrc = false;             // answer text requests with a broken CRC
    int exceptionCode = 0;           // answer text requests with this Modbus exception
    bool baudPace = false;           // take bytes no faster than the line's baud rate carries them
    long long stopReadingAfter = -1; // take no more bytes after this many
    long long dropAfter = -1;        // hang up the line after this many bytes

    bool answersText() const { return replyLateMs > 0 || badCrc || exceptionCode != 0; }
};

// What the command line asks of the emulator.
struct EmulatorCommandLine {
    std::optional<std::string> port; // absent: a pseudo-terminal is created
    std::string linkPath;            // empty: no link to the pseudo-terminal
    std::string snapshotPath;        // empty: no snapshot
    bool noWindow = false;
    int timeoutMs = 2000;
    EmulatorFaults faults;
};

// The command line parsed without Qt, so that a usage error or the help need
// no display: either the options, or the text to print and the exit status
// (0 for the help on stdout, 2 for a usage error on stderr).
struct EmulatorOptionsResult {
    std::optional<EmulatorCommandLine> options;
    std::string text;
    int status = 0;
};

// arguments: without the program's name. GNU style: --name VALUE or
// --name=VALUE, and -- ends the options (the emulator takes no others).
EmulatorOptionsResult parseEmulatorOptions(const std::vector<std::string> &arguments);

std::string emulatorHelp();
