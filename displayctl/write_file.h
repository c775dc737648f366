#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an output holds, which its name must not contradict.
enum class OutputFormat {
    TransferImage, // convert's OUTPUT.bin: any name but that of a picture format
    Png,           // prepare's OUTPUT.png: any name but that of another format
    PngByName,     // --preview FILE.png: the name ends in .png
};

struct NamedOutput {
    std::string name; // as given on the command line; "-" is standard output
    OutputFormat format;
};

// "-", wherever an output is named, is standard output.
bool isStandardOutput(const std::string &name);

// Why the outputs can't be written as named, or empty when they can: a name
// whose extension says another format, an output that is the same file as
// an input (the same device and inode, links followed) or as another output
// (or the same new name). Told before anything is read or written; names as
// given, bytes and all.
std::string outputProblem(const std::vector<std::string> &inputs,
                          const std::vector<NamedOutput> &outputs);

// Writes bytes to standard output for "-", otherwise to the file whole or
// not at all (saveFileWhole). 0, or the errno value of what failed.
int writeOutput(const std::string &name, const std::vector<std::uint8_t> &bytes);

// The name of an output in a message: the file's name, or "standard output"
// in the user's language.
std::string outputLabel(const std::string &name);
