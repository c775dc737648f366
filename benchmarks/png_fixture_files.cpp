// Writes the bad files that tools/bench-start.sh hands to displayctl, made
// by the tests' PNG fixture:
//   png_fixture_files DIR
// DIR/truncated.png, bad_crc.png and missing_iend.png (broken 342 x 134
// pictures), huge_header.png (a header that claims 30000 x 30000 pixels) and
// trailing_zeros.png (a right-sized picture whose compressed stream goes on
// for a gigabyte of zeros after its last row, about 1 MB on disk).
#include "png_fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_fixture_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    png_fixture::PngRecipe recipe;
    recipe.width = 342;
    recipe.height = 134;
    for (std::uint32_t i = 0; i < recipe.width * recipe.height * 3; ++i)
        recipe.samples.push_back(std::uint16_t((i * 37) % 256));
    const auto whole = png_fixture::encode(recipe);

    auto truncated = whole;
    truncated.resize(whole.size() / 2);
    png_fixture::writeFile(dir + "/truncated.png", truncated);
    auto badCrc = whole;
    badCrc[whole.size() - 13] ^= 1; // the IDAT chunk's CRC
    png_fixture::writeFile(dir + "/bad_crc.png", badCrc);
    auto missingIend = whole;
    missingIend.resize(whole.size() - 12);
    png_fixture::writeFile(dir + "/missing_iend.png", missingIend);
    png_fixture::writeFile(dir + "/huge_header.png", png_fixture::headerOnly(30000, 30000));
    png_fixture::writeWithTrailingZeros(dir + "/trailing_zeros.png", recipe, std::uint64_t(1) << 30);
    return 0;
}
