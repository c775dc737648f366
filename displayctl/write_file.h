#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the file under a temporary name beside it and renames it into
// place, so a failure leaves no half-written file. 0, or the errno value.
int writeFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes);
