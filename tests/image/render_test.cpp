/*
 * Converts pictures to transfer images, renders them back and compares pixels, in memory and
 * through a PNG written to disk. The pictures come from a seeded generator, so a failure repeats.
 * The last tests cover refused input and writes that fail, including what is left in the folder
 * afterwards.
 */
#include "render.h"

#include "conversion.h"
#include "png_decoder.h"
#include "png_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>

namespace {

// A picture of the given number of colours, no two of them with the same key.
Picture randomPicture(int channels, int colours)
{
    // The fixed seed gives the same picture on every run.
    std::mt19937 random(7);
    std::vector<std::uint8_t> palette;
    std::set<int> keys;
    while (keys.size() < std::size_t(colours)) {
        std::uint8_t colour[4] = {std::uint8_t(random()), std::uint8_t(random()),
                                  std::uint8_t(random()), std::uint8_t(random())};
        // The key is at most 255 * 20 = 5100 and different colours can share one, so colours must
        // stay well below that or the loop never ends. Three-channel pictures leave the fourth
        // byte out of the key, as it isn't stored.
        const int key =
            3 * colour[0] + 7 * colour[1] + 9 * colour[2] + (channels == 4 ? colour[3] : 0);
        if (keys.insert(key).second)
            palette.insert(palette.end(), colour, colour + channels);
    }
    Picture picture{134, 342, channels, {}};
    for (int i = 0; i < 134 * 342; ++i) {
        const std::size_t c = random() % std::size_t(colours);
        picture.pixels.insert(picture.pixels.end(), palette.begin() + std::ptrdiff_t(c * channels),
                              palette.begin() + std::ptrdiff_t((c + 1) * channels));
    }
    return picture;
}

TEST(Render, GivesBackAPictureOf256OrFewerColoursExactly)
{
    const Picture picture = randomPicture(4, 256);
    EXPECT_EQ(renderTransferImage(convertPicture(picture)), picture.pixels);
}

TEST(Render, ThreeChannelPicturesComeBackOpaque)
{
    const Picture picture = randomPicture(3, 40);
    const auto pixels = renderTransferImage(convertPicture(picture));
    ASSERT_EQ(pixels.size(), 134u * 342u * 4u);
    for (std::size_t i = 0; i < 134u * 342u; ++i) {
        ASSERT_EQ(pixels[4 * i], picture.pixels[3 * i]);
        ASSERT_EQ(pixels[4 * i + 1], picture.pixels[3 * i + 1]);
        ASSERT_EQ(pixels[4 * i + 2], picture.pixels[3 * i + 2]);
        ASSERT_EQ(pixels[4 * i + 3], 255);
    }
}

TEST(Render, SmallPicturesAndShortInput)
{
    const Picture picture{1, 2, 3, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(renderTransferImage(convertPicture(picture), 1, 2),
              (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    // One byte short of 1024 + 134 * 342 = 46852; the answer to a wrong length is an empty result.
    EXPECT_TRUE(renderTransferImage(std::vector<std::uint8_t>(1024 + 45827)).empty());
}

TEST(Render, WritesAPngThatDecodesToTheRenderedPixels)
{
    TempDir dir;
    // With 300 colours, more than the 256 that come back exactly, the file is compared with the
    // rendered pixels and not with the source picture.
    const auto transfer = convertPicture(randomPicture(4, 300));
    const std::string path = dir.file("preview.out"); // PNG whatever the extension
    ASSERT_EQ(writeRenderedPng(transfer, path), RenderedPngWrite::Written);
    const DecodedPng decoded = decodePng(path, 342, 134);
    ASSERT_EQ(decoded.status, DecodedPng::Status::Ok);
    ASSERT_EQ(decoded.picture.channels, 4);
    EXPECT_EQ(decoded.picture.pixels, renderTransferImage(transfer));
}

TEST(Render, RefusesToWriteABadTransferImageOrToAnImpossiblePath)
{
    TempDir dir;
    EXPECT_EQ(writeRenderedPng(std::vector<std::uint8_t>(100), dir.file("a.png")),
              RenderedPngWrite::NotATransferImage);
    const auto transfer = convertPicture(randomPicture(3, 3));
    EXPECT_EQ(writeRenderedPng(transfer, dir.file("missing/dir/a.png")),
              RenderedPngWrite::NotWritten);
}

// While it lives, files of this process can't grow past a few kilobytes, as
// on a full disk: writes beyond that fail instead of raising SIGXFSZ.
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit drops, since its default action ends the process.
        // The destructor goes the other way round: limit first, then handler.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        // Lowers just the soft limit. The hard one stays, so an unprivileged process can raise it
        // again.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

TEST(Render, AFullDiskLeavesTheEarlierFileWholeAndNoPartOfTheNewOne)
{
    TempDir dir;
    const std::string path = dir.file("preview.png");
    // The unnamed stream closes at the end of this statement, so the old contents are on disk
    // before the limit applies.
    std::ofstream(path) << "the earlier preview";
    const auto transfer = convertPicture(randomPicture(4, 300)); // compresses past 4 KB
    {
        // The limit holds for the whole process, so the block ends it before the checks below.
        FullDisk full;
        EXPECT_EQ(writeRenderedPng(transfer, path), RenderedPngWrite::NotWritten);
    }
    std::ifstream in(path);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "the earlier preview");
    // The empty braces become the end iterator, so this counts the folder's entries; a leftover
    // temporary file would make it 2.
    const auto entries = std::distance(
        std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {});
    EXPECT_EQ(entries, 1) << "no partial file beside it";
}

} // namespace
