#pragma once

#include "protocol.h"

#include <array>
#include <cstdint>

// The start-of-image command: Write Single Register of the image-mode value
// to register 27001 of slave 1, as the eight bytes of a Modbus RTU request.
std::array<std::uint8_t, 8> modbusBytes(std::uint16_t imageModeValue = protocol::kImageModeValue);
