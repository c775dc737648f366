/*
 * Builds one small file for each kind of thing a path can hold, passes the path to readImageFacts
 * and compares the answer with a table row. Files come from picture(), which paints pixels through
 * a colour function, from hand-made bytes or from mkdir and mkfifo. Colour counts, key counts and
 * alpha are compared for accepted pictures only; the other kinds must leave the transfer image
 * empty. A separate test checks the size and format told of a PNG that has the wrong size.
 */
#include "image_facts.h"
#include "png_fixture.h"
#include "protocol.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace png_fixture;

namespace {

using Kind = ImageFacts::Kind;
constexpr int kW = protocol::kImageWidth;
constexpr int kH = protocol::kImageHeight;

// A 342 x 134 picture whose pixel (x, y) is colour(x, y) as blue, green, red, alpha.
Picture picture(int channels, const std::function<std::array<std::uint8_t, 4>(int, int)> &colour)
{
    // Rows come before columns in Picture, and the loops below append row by row, so the pixel
    // order in memory is left to right, then top to bottom.
    Picture p{kH, kW, channels, {}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto c = colour(x, y);
            // The colour function gives four bytes every time; with three channels the copy stops
            // before alpha.
            p.pixels.insert(p.pixels.end(), c.begin(), c.begin() + channels);
        }
    return p;
}

// Trailing fields left out of a row take these defaults, so a row such as "cut short" expects
// worthPreparing to be false.
struct Case {
    const char *name;
    std::function<void(const std::string &path)> make;
    Kind kind;
    int colours = 0;
    // For an accepted picture, 0 means that the exact number is not checked and only has to exceed
    // 256.
    int keys = 0;
    int shared = 0; // -1: not checked
    bool alpha = false;
    bool worthPreparing = false;
};

// The pane's facts for the kinds of file an operator highlights.
TEST(ImageFacts, TellWhatTheDeviceWillShowOfEachKindOfFile)
{
    const TempDir dir("facts");
    const Case cases[] = {
        {"four colours",
         [](const std::string &path) {
             writeFile(path, encodePicture(picture(3, [](int x, int) {
                           // Blue runs through 0, 60, 120 and 180: four colours, each expected to
                           // have a key of its own.
                           const std::uint8_t v = std::uint8_t(60 * (x % 4));
                           return std::array<std::uint8_t, 4>{v, 0, 0, 255};
                       })));
         },
         Kind::Accepted, 4, 4, 0, false, false},
        {"more than 256 keys",
         [](const std::string &path) {
             writeFile(path, encodePicture(picture(3, [](int x, int y) {
                           // With 342 columns, x % 256 gives all 256 blues and columns 256 to 341
                           // repeat the first 86. With 134 greens that makes 34304 colours.
                           return std::array<std::uint8_t, 4>{std::uint8_t(x % 256),
                                                              std::uint8_t(y), 0, 255};
                       })));
         },
         Kind::Accepted, 256 * 134, 0, -1, false, true},
        {"red and a purple of one key",
         [](const std::string &path) {
             // Pure red and red 170 with blue 255: 9 * 255 = 3 * 255 + 9 * 170.
             writeFile(path, encodePicture(picture(3, [](int x, int) {
                           // Bytes are blue first, so the second colour is blue 255 and red 170.
                           // Both sides come to 2295, hence two colours, one key and two colours
                           // sharing it.
                           return x < kW / 2 ? std::array<std::uint8_t, 4>{0, 0, 255, 255}
                                             : std::array<std::uint8_t, 4>{255, 0, 170, 255};
                       })));
         },
         Kind::Accepted, 2, 1, 2, false, true},
        {"half transparent",
         [](const std::string &path) {
             writeFile(path, encodePicture(picture(4, [](int x, int) {
                           // Blue, green and red are equal on both sides, so the two colours and
                           // two keys differ by alpha alone.
                           return std::array<std::uint8_t, 4>{10, 20, 30,
                                                              std::uint8_t(x < 100 ? 0 : 255)};
                       })));
         },
         Kind::Accepted, 2, 2, 0, true, false},
        {"another size", [](const std::string &path) { writeFile(path, headerOnly(800, 800)); },
         Kind::WrongSize, 0, 0, 0, false, true},
        {"a header claiming 30000 x 30000",
         [](const std::string &path) { writeFile(path, headerOnly(30000, 30000)); },
         Kind::WrongSize, 0, 0, 0, false, true},
        {"grey samples",
         [](const std::string &path) {
             writeFile(path, encode(kW, kH, 8, Grey, std::vector<std::uint8_t>(kW * kH, 7)));
         },
         Kind::Unsupported, 0, 0, 0, false, true},
        {"cut short",
         [](const std::string &path) {
             auto bytes = encodePicture(picture(3, [](int x, int y) {
                 return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y), 1, 255};
             }));
             // Half the bytes still hold the signature and the header with the right size; what is
             // missing is picture data, hence Corrupt and not WrongSize.
             bytes.resize(bytes.size() / 2);
             writeFile(path, bytes);
         },
         Kind::Corrupt},
        {"a JPEG",
         [](const std::string &path) {
             writeFile(path, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});
         },
         Kind::OtherFormat, 0, 0, 0, false, true},
        {"an SVG",
         [](const std::string &path) {
             const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                     "width=\"800\" height=\"800\"/>\n";
             writeFile(path, {svg.begin(), svg.end()});
         },
         Kind::OtherFormat, 0, 0, 0, false, true},
        {"notes", [](const std::string &path) { writeFile(path, {'h', 'i', '\n'}); },
         Kind::NotAPicture},
        {"empty", [](const std::string &path) { writeFile(path, {}); }, Kind::NotAPicture},
        {"a folder", [](const std::string &path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         Kind::NotAFile},
        // Opening a FIFO for reading would wait for a writer: never opened.
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         Kind::NotAFile},
        {"missing", [](const std::string &) {}, Kind::Unreadable},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The names f0, f1 and so on have no extension, so the kind can only be told from what is
        // at the path.
        const std::string path = dir.file("f" + std::to_string(n++));
        c.make(path);
        const ImageFacts facts = readImageFacts(path);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.worthPreparing(), c.worthPreparing);
        // Counts and alpha in the rows of other kinds are fillers that let worthPreparing be
        // written; they are not compared.
        if (c.kind != Kind::Accepted) {
            EXPECT_TRUE(facts.transfer.empty());
            continue;
        }
        EXPECT_EQ(facts.transfer.size(), protocol::kTransferImageBytes);
        EXPECT_EQ(facts.colours, c.colours);
        if (c.keys > 0) {
            EXPECT_EQ(facts.keys, c.keys);
        } else {
            EXPECT_GT(facts.keys, 256);
        }
        if (c.shared >= 0) {
            EXPECT_EQ(facts.sharedColours, c.shared);
        }
        EXPECT_EQ(facts.alpha, c.alpha);
    }
}

TEST(ImageFacts, GiveTheSizeOfAPngOfAnotherSize)
{
    // headerOnly carries no picture data, so width and height must come from the header.
    const TempDir dir("facts");
    writeFile(dir.file("big.png"), headerOnly(4000, 3000));
    const ImageFacts facts = readImageFacts(dir.file("big.png"));
    EXPECT_EQ(facts.width, 4000u);
    EXPECT_EQ(facts.height, 3000u);
    EXPECT_EQ(facts.format, "PNG");
}

} // namespace
