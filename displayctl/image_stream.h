#pragma once

#include "clock.h"
#include "raw_channel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Told the bytes written so far and how many of them have left the port.
using StreamProgress = std::function<void(std::size_t written, std::size_t left)>;

// Streams the transfer image as the window's upload does, then waits until
// the port has sent it all: true only once every byte has left the port.
bool streamImage(const std::vector<std::uint8_t> &image, RawChannel &channel, Clock &clock,
                 const StreamProgress &onProgress);
