#pragma once

#include "clock.h"
#include "raw_channel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Called after each block of 442 bytes: blocks sent so far and the percentage text.
using UploadProgress = std::function<void(int blocks, const std::string &percent)>;

// "N %": the whole part of the percentage of the transfer image sent.
std::string percentText(std::size_t bytesSent);

// Writes the eight command bytes each on its own; stops at the first failed write.
bool writeStartCommand(RawChannel *channel);

// Streams the transfer image byte by byte, pausing after every block.
// False as soon as a byte can't be written or the buffer runs short.
bool sendBytes(const std::vector<std::uint8_t> &imgc, RawChannel *channel, Clock &clock,
               const UploadProgress &onBlock = {});
