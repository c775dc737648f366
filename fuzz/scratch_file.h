#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One temporary file per fuzzing process, rewritten for every input, for
// the entries that take a path. Removed when the process ends.
const std::string &writeScratchFile(const std::uint8_t *data, std::size_t size);
