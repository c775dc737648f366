#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace protocol {

// The PNG standard (ISO/IEC 15948), 5.2: every PNG file starts with these bytes.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G',
                                                              '\r', '\n', 0x1A, '\n'};

inline bool isPngSignature(const std::uint8_t *bytes, std::size_t size)
{
    if (size < kPngSignature.size())
        return false;
    for (std::size_t i = 0; i < kPngSignature.size(); ++i)
        if (bytes[i] != kPngSignature[i])
            return false;
    return true;
}

} // namespace protocol
