#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every kind of PNG the decoder may meet at the screen's size: each colour
// type with each of its bit depths, with a tRNS chunk or none, interlaced or
// not, and broken files. Made by png_fixture, the same bytes every time.
namespace png_cases {

struct Case {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
};

std::vector<Case> all();

} // namespace png_cases
