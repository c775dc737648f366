#pragma once

#include <optional>
#include <string>

// What a command does that the user may not expect, said on stderr whether or
// not -q is given: the device would show something other than the file, or
// part of a line would not arrive. Under --strict each warning ends the
// command as an error (exit 1) before anything is written or sent.
class Warnings {
public:
    explicit Warnings(bool strict) : m_strict(strict) {}

    // Says text; false when the command must stop (--strict).
    bool warn(const std::string &text);

private:
    bool m_strict;
};

// What the device does to a PNG's colours that the file does not show: more
// than 256 colour keys, or colours that share a key. Empty for a picture the
// device shows as it is, or for a file that is no convertible PNG.
std::optional<std::string> colourWarning(const std::string &path);

// A text line longer than the device takes: which line, and what is dropped.
std::optional<std::string> lineWarning(int number, const std::string &utf8Line);
