#pragma once

#include "protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using TextRegisters = std::array<std::uint16_t, protocol::kTextBlockRegisters>;

// The 32 registers of the two lines (UTF-8 in): each line as 32 Latin-1
// bytes, zero-filled and cut after 32 characters, first of a pair in the
// high byte. False when a character that would be sent lies outside
// Latin-1 (an ill-formed UTF-8 sequence counts as U+FFFD); *out is then left
// alone and *unsupported lists those characters in UTF-8, each once, in order
// of appearance, separated by spaces.
bool textRegisters(const std::string &line1, const std::string &line2, TextRegisters *out,
                   std::string *unsupported);

// A line as the device reads it back from count registers: two Latin-1
// characters per register, the first in the high byte, up to the first zero.
// Returned in UTF-8.
std::string textLine(const std::uint16_t *registers, std::size_t count);
