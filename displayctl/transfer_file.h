#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TransferFile {
    bool ok = false;
    std::vector<std::uint8_t> bytes; // the transfer image when ok
    std::string error;               // why not, naming the file
};

// A PNG (known by its signature) is converted as the window converts it; a
// file of exactly the transfer image's size is taken as one, as it is.
// Anything else is refused.
TransferFile loadTransferFile(const std::string &path);

// 0 when the file opens for reading, else the errno value of why not (a
// folder is EISDIR). Never waits on a FIFO.
int readableFileError(const std::string &path);
