/*
 * Makes the list of named PNG files that all() returns, each as a function that builds its bytes
 * on demand. Sound files come from picture(), a recipe of repeatable random samples, for each
 * allowed mix of colour type, bit depth, tRNS and interlacing. brokenFiles() adds files that are
 * cut, have a wrong checksum or carry unusual chunks, mostly by editing the bytes of an encoded
 * picture. Those edits rely on the chunk layout of PNG, and find() walks it to locate a chunk.
 */
#include "png_cases.h"

#include "png_fixture.h"
#include "temp_dir.h"

#include <cstdio>
#include <random>

namespace png_cases {

namespace {

using namespace png_fixture;

constexpr std::uint32_t kWidth = 342;
constexpr std::uint32_t kHeight = 134;

const char *typeName(ColourType type)
{
    switch (type) {
    case Grey:
        return "Grey";
    case Rgb:
        return "Rgb";
    case Palette:
        return "Palette";
    case GreyAlpha:
        return "GreyAlpha";
    case Rgba:
        return "Rgba";
    }
    return "?";
}

// Random samples below 2^bitDepth (below the palette size for indices); with
// tRNS, the chunk names the colour of the first pixel, repeated on every
// seventh pixel, or gives half the palette entries an alpha.
PngRecipe picture(ColourType type, std::uint8_t bitDepth, bool trns, bool interlaced)
{
    PngRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.bitDepth = bitDepth;
    recipe.colourType = type;
    recipe.interlaced = interlaced;
    // Not seeded by interlacing: both layouts of a kind hold the same picture.
    std::mt19937 random(unsigned(type * 1000 + bitDepth * 10 + (trns ? 1 : 0)));
    const int channels = samplesPerPixel(type);
    // At depth 8 the palette stops at 200 entries, which leaves indices 200 to 255 without a
    // colour; a broken case uses that. Smaller depths fill their range, such as 16 entries at
    // depth 4.
    const std::uint32_t paletteSize = bitDepth == 8 ? 200 : 1u << bitDepth;
    // At depth 16 the limit is 65536, so the largest sample is 65535 and still fits in 16 bits.
    const std::uint32_t limit = type == Palette ? paletteSize : 1u << bitDepth;
    recipe.samples.resize(std::size_t(kWidth) * kHeight * std::size_t(channels));
    for (auto &sample : recipe.samples)
        sample = std::uint16_t(random() % limit);
    if (type == Palette) {
        for (std::uint32_t i = 0; i < 3 * paletteSize; ++i)
            recipe.plte.push_back(std::uint8_t(random()));
    }
    if (!trns)
        return recipe;
    if (type == Palette) {
        // At depth 8 the first 100 of the 200 entries get an alpha. PNG lets tRNS be shorter than
        // the palette and treats the remaining entries as opaque.
        for (std::uint32_t i = 0; i < paletteSize / 2; ++i)
            recipe.trns.push_back(std::uint8_t(random()));
        return recipe;
    }
    // The step is seven whole pixels and the vector holds whole pixels, so the copy never runs
    // past the end.
    for (std::size_t at = 0; at < recipe.samples.size(); at += 7 * std::size_t(channels))
        std::copy(recipe.samples.begin(), recipe.samples.begin() + channels,
                  recipe.samples.begin() + std::ptrdiff_t(at));
    for (int c = 0; c < channels; ++c) {
        // tRNS takes two bytes per channel, high byte first, at any depth: an 8-bit sample of 200
        // becomes 0, 200.
        recipe.trns.push_back(std::uint8_t(recipe.samples[std::size_t(c)] >> 8));
        recipe.trns.push_back(std::uint8_t(recipe.samples[std::size_t(c)] & 0xFF));
    }
    return recipe;
}

// The seed is fixed, so each call returns the same bytes and two results can be combined.
std::vector<std::uint8_t> rgb8()
{
    return encode(picture(Rgb, 8, false, false));
}

// The offset of the first chunk of the given type.
std::size_t find(const std::vector<std::uint8_t> &bytes, const char *type)
{
    // Starts after the 8-byte signature. The condition keeps the length and type fields within the
    // file before they are read.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = (std::uint32_t(bytes[at]) << 24) |
                                     (std::uint32_t(bytes[at + 1]) << 16) |
                                     (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (std::equal(type, type + 4, bytes.begin() + std::ptrdiff_t(at + 4)))
            return at;
        // A chunk is length, type, data and CRC, so 12 bytes besides its data. IHDR with 13 data
        // bytes takes 25, which puts the second chunk at 33.
        at += 12 + length;
    }
    // With no such chunk the result is the end of the file, so insertBefore() would append.
    return bytes.size();
}

// bytes with extra inserted before the chunk of the given type.
std::vector<std::uint8_t> insertBefore(std::vector<std::uint8_t> bytes, const char *type,
                                       const std::vector<std::uint8_t> &extra)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(find(bytes, type)), extra.begin(), extra.end());
    return bytes;
}

// Broken in a wide sense: some of these files, such as the one with colour chunks, are well formed
// but ask for special care from a reader. The names say what was done, not what a reader should
// answer.
std::vector<Case> brokenFiles()
{
    return {
        {"Rgb8_TruncatedInTheData",
         [] {
             auto bytes = rgb8();
             bytes.resize(bytes.size() / 2);
             return bytes;
         }},
        {"Rgba16_TruncatedInTheData",
         [] {
             auto bytes = encode(picture(Rgba, 16, false, false));
             bytes.resize(bytes.size() / 2);
             return bytes;
         }},
        // Cut with erase: GCC 12 under the sanitizers takes a shrinking
        // resize for a huge growth and fails the build with -Werror.
        {"Rgb8_MissingIend",
         [] {
             auto bytes = rgb8();
             // IEND has no data, so the whole chunk is its 12 bytes.
             bytes.erase(bytes.end() - 12, bytes.end());
             return bytes;
         }},
        {"Grey8_MissingIend",
         [] {
             auto bytes = encode(picture(Grey, 8, false, false));
             bytes.erase(bytes.end() - 12, bytes.end());
             return bytes;
         }},
        {"Rgb8_IendCutShort",
         [] {
             auto bytes = rgb8();
             // Leaves length, type and half of the CRC.
             bytes.erase(bytes.end() - 2, bytes.end());
             return bytes;
         }},
        {"Rgb8_BadCrcOnIhdr",
         [] {
             auto bytes = rgb8();
             // Offset 29: 8 for the signature, 8 for length and type, 13 for the data. That is the
             // first CRC byte, so the header's values stay intact.
             bytes[8 + 8 + 13] ^= 0x01;
             return bytes;
         }},
        {"Rgb8_BadCrcOnIdat",
         [] {
             auto bytes = rgb8();
             // find() gives the start of IEND's length field; the byte before it is the last CRC
             // byte of the preceding chunk.
             bytes[find(bytes, "IEND") - 1] ^= 0x01;
             return bytes;
         }},
        {"Rgb8_BadCrcOnIend",
         [] {
             auto bytes = rgb8();
             bytes.back() ^= 0x01;
             return bytes;
         }},
        {"Rgb8_BadCrcOnATextChunkAfterTheData",
         [] {
             auto text = chunk({"tEXt", {'a', 0, 'b'}});
             // chunk() ends with the CRC, so the text stays readable and only its checksum is
             // wrong.
             text.back() ^= 0x01;
             return insertBefore(rgb8(), "IEND", text);
         }},
        {"Rgb8_UnknownCriticalChunkBeforeTheData",
         [] {
             // A capital first letter marks a chunk as critical: a decoder that does not know it
             // may not simply skip it.
             return insertBefore(rgb8(), "IDAT", chunk({"ZZZZ", {1, 2, 3}}));
         }},
        {"Rgb8_UnknownCriticalChunkAfterTheData",
         [] {
             return insertBefore(rgb8(), "IEND", chunk({"ZZZZ", {1, 2, 3}}));
         }},
        {"Rgb8_UnknownAncillaryChunks",
         [] {
             // A small first letter marks a chunk as ancillary, so an unknown one can be skipped.
             // The second insertion works on the result of the first, giving one before and one
             // after the data.
             auto bytes = insertBefore(rgb8(), "IDAT", chunk({"zzZz", {1, 2, 3}}));
             return insertBefore(bytes, "IEND", chunk({"zzzz", {4}}));
         }},
        {"Rgb8_BytesAfterIend",
         [] {
             auto bytes = rgb8();
             bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
             return bytes;
         }},
        {"Rgb8_FewerRowsThanTheHeader",
         [] {
             PngRecipe recipe = picture(Rgb, 8, false, false);
             recipe.height = kHeight - 1;
             recipe.samples.resize(std::size_t(kWidth) * recipe.height * 3);
             auto bytes = encode(recipe);
             const auto whole = rgb8(); // its signature and IHDR say 134 rows
             // Signature and IHDR are 8 + 25 bytes and include the CRC, so the header is sound. It
             // promises 134 rows while the data holds 133.
             std::copy(whole.begin(), whole.begin() + 8 + 25, bytes.begin());
             return bytes;
         }},
        {"Rgb8_ColourChunksStayUnapplied",
         [] {
             PngRecipe recipe = picture(Rgb, 8, false, false);
             recipe.ancillary = {
                 {"gAMA", {0, 0, 0x27, 0x10}}, // 0.1: would darken a lot
                 {"cHRM", std::vector<std::uint8_t>(32, 1)},
                 {"sBIT", {3, 2, 1}},
                 {"bKGD", {0, 10, 0, 20, 0, 30}},
                 {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
                 {"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}},
             };
             return encode(recipe);
         }},
        {"Palette8_IndexPastThePalette",
         [] {
             PngRecipe recipe = picture(Palette, 8, true, false);
             // Every fifth pixel points past the 200 palette entries.
             for (std::size_t i = 0; i < recipe.samples.size(); i += 5)
                 recipe.samples[i] = 250;
             return encode(recipe);
         }},
        {"Palette8_TrnsLongerThanThePalette",
         [] {
             PngRecipe recipe = picture(Palette, 8, true, false);
             // Four colours remain, so the samples are brought below 4 to keep each index valid;
             // the fault is in tRNS alone.
             recipe.plte.resize(3 * 4);
             for (auto &sample : recipe.samples)
                 sample %= 4;
             // picture() made 100 alpha values; ten are kept, six more than there are colours.
             recipe.trns.resize(10, 7);
             return encode(recipe);
         }},
        {"Rgb8_TrailingCompressedZeros",
         [] {
             TempDir dir;
             const std::string path = dir.file("zeros.png");
             // This writer works on a path, so the file is made with 4 MiB of zeros and read back
             // into memory before dir goes out of scope.
             writeWithTrailingZeros(path, picture(Rgb, 8, false, false), 4 << 20);
             std::FILE *file = std::fopen(path.c_str(), "rb");
             std::vector<std::uint8_t> bytes;
             // c is an int so that a byte of 0xFF is not taken for EOF.
             for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;)
                 bytes.push_back(std::uint8_t(c));
             if (file != nullptr)
                 std::fclose(file);
             return bytes;
         }},
    };
}

} // namespace

// The table gives 52 sound files: 11 type and depth pairs with four variants each, and 4 pairs
// with alpha and two variants each. The broken ones follow.
std::vector<Case> all()
{
    struct Kind {
        ColourType type;
        std::vector<std::uint8_t> depths;
        bool trnsAllowed;
    };
    // ISO/IEC 15948, 11.2.2 (bit depths) and 11.3.2.1 (tRNS only without alpha).
    const Kind kinds[] = {{Grey, {1, 2, 4, 8, 16}, true},
                          {Rgb, {8, 16}, true},
                          {Palette, {1, 2, 4, 8}, true},
                          {GreyAlpha, {8, 16}, false},
                          {Rgba, {8, 16}, false}};
    std::vector<Case> cases;
    for (const Kind &kind : kinds) {
        for (const std::uint8_t depth : kind.depths) {
            for (const bool trns : {false, true}) {
                if (trns && !kind.trnsAllowed)
                    continue;
                for (const bool interlaced : {false, true}) {
                    // For example "Palette4_tRNS_Adam7". The name holds all four choices, so no
                    // two files from this table share one.
                    const std::string name = std::string(typeName(kind.type)) +
                                             std::to_string(depth) + (trns ? "_tRNS" : "") +
                                             (interlaced ? "_Adam7" : "");
                    // Captured by copy, including the Kind behind the reference: the function is
                    // called after kinds and the loop variables are gone.
                    cases.push_back({name, [=] {
                                         return encode(picture(kind.type, depth, trns, interlaced));
                                     }});
                }
            }
        }
    }
    for (Case &broken : brokenFiles())
        cases.push_back(std::move(broken));
    return cases;
}

} // namespace png_cases
