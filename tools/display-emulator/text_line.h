#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A line of text as the device reads it from its registers: two Latin-1
// characters per register, the first in the high byte, up to the first zero.
// Returned in UTF-8.
std::string textLine(const std::uint16_t *registers, std::size_t count);
