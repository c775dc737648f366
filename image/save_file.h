#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes bytes to path whole or not at all: into a new file beside it, which
// replaces path only once every byte is on disk. On failure (a full disk, no
// permission) path keeps what it held and no partial file is left.
bool saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes);
