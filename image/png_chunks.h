#pragma once

#include <cstdint>
#include <cstdio>

// The largest chunk accepted: the limit libpng 1.6 applies by default
// (PNG_USER_CHUNK_MALLOC_MAX), kept so that the files refused stay the same.
inline constexpr std::uint32_t kPngChunkMax = 8000000;

// Walks the chunks of file from just after the signature up to IEND,
// without inflating anything, and says whether the chunk structure is whole
// the way a full decode would find it: every chunk complete, no longer than
// kPngChunkMax, with a letter type, no unknown critical chunk, a good CRC on
// every critical chunk, and an IEND. (PNG standard, ISO/IEC 15948, 5.3 to 5.6:
// a decoder ignores a bad CRC on an ancillary chunk.)
enum class PngChunks { Whole, Broken, Unreadable };
PngChunks checkPngChunks(std::FILE *file);
