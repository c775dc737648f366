#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// What the display device expects on its serial line. Every part of the
// project (window, displayctl, emulator, tests) takes these from here.
namespace protocol {

inline constexpr int kBaudRate = 115200;

// Modbus RTU (Modbus over Serial Line V1.02): slave address and function codes.
inline constexpr std::uint8_t kSlaveAddress = 1;
inline constexpr std::uint8_t kWriteSingleRegister = 6;
inline constexpr std::uint8_t kWriteMultipleRegisters = 16;

// Register addresses as carried in the requests, no offset of one.
inline constexpr std::uint16_t kImageModeRegister = 27001;
inline constexpr std::uint16_t kTextWriteRegister = 12901;
inline constexpr std::uint16_t kTextBlockRegister = 16000;
// Every address a holding register can have.
inline constexpr std::size_t kRegisterSpace = 0x10000;

static_assert(DISPLAY_IMAGE_MODE_VALUE >= 0 && DISPLAY_IMAGE_MODE_VALUE <= 0xFFFF,
              "DISPLAY_IMAGE_MODE_VALUE must fit a 16-bit register");
static_assert(DISPLAY_TEXT_WRITE_VALUE >= 0 && DISPLAY_TEXT_WRITE_VALUE <= 0xFFFF,
              "DISPLAY_TEXT_WRITE_VALUE must fit a 16-bit register");
inline constexpr std::uint16_t kImageModeValue = DISPLAY_IMAGE_MODE_VALUE;
inline constexpr std::uint16_t kTextWriteValue = DISPLAY_TEXT_WRITE_VALUE;

// The screen's picture and the transfer image that carries it.
inline constexpr int kImageWidth = 342;
inline constexpr int kImageHeight = 134;
inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kPaletteBytes = kPaletteEntries * 4;
inline constexpr std::size_t kIndexBytes = std::size_t(kImageWidth) * kImageHeight;
inline constexpr std::size_t kTransferImageBytes = kPaletteBytes + kIndexBytes; // 46852

// The stream pauses after every block so the device can keep up.
inline constexpr std::size_t kUploadBlockBytes = 442;
inline constexpr std::size_t kUploadBlocks = kTransferImageBytes / kUploadBlockBytes; // 106
static_assert(kUploadBlocks * kUploadBlockBytes == kTransferImageBytes);

// The device tells colours apart by this key alone: colours with equal keys
// show as one. The alpha term counts only for a picture with an alpha channel.
inline constexpr int colourKey(int blue, int green, int red, int alpha = 0)
{
    return 3 * blue + 7 * green + 9 * red + alpha;
}
inline constexpr int kOpaqueColourKeys = colourKey(255, 255, 255) + 1;   // 4846
inline constexpr int kColourKeys = colourKey(255, 255, 255, 255) + 1;    // 5101

// A port that is busy or failing gets this many tries to open, with a pause
// after each failed one: the operator sees about four seconds, not a hang.
inline constexpr int kConnectAttempts = 4;
inline constexpr std::chrono::seconds kConnectRetryPause{1};

// Two text lines of 32 Latin-1 bytes, two bytes per register.
inline constexpr std::size_t kTextLineChars = 32;
inline constexpr std::size_t kTextLineRegisters = kTextLineChars / 2;
inline constexpr std::size_t kTextBlockRegisters = 2 * kTextLineRegisters;

} // namespace protocol
