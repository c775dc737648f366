/*
 * Checks the fitting of a picture into a 342 x 134 frame at two levels. A table of cases first
 * pins the rectangles fitGeometry computes, with no pixels involved; the later tests run
 * fitPicture on pictures painted in memory and read single pixels back. Sample points sit either
 * well inside a colour or right at an edge, so a wrong crop, offset or blend changes a value.
 */
#include "fit.h"

#include <gtest/gtest.h>

namespace {

// The pixel positions and rectangles below are worked out by hand from this size, so changing it
// means recomputing them.
const QSize kFrame(342, 134);

struct GeometryCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char *name;
    QSize source;
    FitMode mode;
    // The part of the source to keep, in source pixels and possibly fractional, while the target
    // is in whole frame pixels.
    double sourceX, sourceY, sourceWidth, sourceHeight;
    QRect target;
};

class FitGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(FitGeometryTest, CropsOrLetterboxesAsTheModeSays)
{
    const GeometryCase &c = GetParam();
    const FitGeometry g = fitGeometry(c.source, kFrame, c.mode);
    EXPECT_NEAR(g.sourceX, c.sourceX, 1e-9);
    EXPECT_NEAR(g.sourceY, c.sourceY, 1e-9);
    EXPECT_NEAR(g.sourceWidth, c.sourceWidth, 1e-9);
    EXPECT_NEAR(g.sourceHeight, c.sourceHeight, 1e-9);
    EXPECT_EQ(g.target, c.target);
}

// ContainWide scales by 0.1 to 342 x 67; the 67 rows left over halve to 33.5, taken as 33.
// ContainNeedle would be 0.00134 wide, so its width is held at one pixel, at (342 - 1) / 2 = 170.
INSTANTIATE_TEST_SUITE_P(
    Modes, FitGeometryTest,
    testing::Values(
        // 1710 x 1340 is five frames wide and ten high: cover keeps the centre
        // 1710 x 670 band, contain shows it 171 wide centred.
        GeometryCase{
            "CoverTall", {1710, 1340}, FitMode::Cover, 0, 335, 1710, 670, {0, 0, 342, 134}},
        GeometryCase{"CoverWide", {3420, 670}, FitMode::Cover, 855, 0, 1710, 670, {0, 0, 342, 134}},
        GeometryCase{
            "ContainTall", {1710, 1340}, FitMode::Contain, 0, 0, 1710, 1340, {85, 0, 171, 134}},
        GeometryCase{
            "ContainWide", {3420, 670}, FitMode::Contain, 0, 0, 3420, 670, {0, 33, 342, 67}},
        GeometryCase{
            "StretchTall", {1710, 1340}, FitMode::Stretch, 0, 0, 1710, 1340, {0, 0, 342, 134}},
        GeometryCase{"CoverExact", {342, 134}, FitMode::Cover, 0, 0, 342, 134, {0, 0, 342, 134}},
        GeometryCase{
            "ContainExact", {342, 134}, FitMode::Contain, 0, 0, 342, 134, {0, 0, 342, 134}},
        GeometryCase{
            "ContainNeedle", {1, 100000}, FitMode::Contain, 0, 0, 1, 100000, {170, 0, 1, 134}}),
    [](const testing::TestParamInfo<GeometryCase> &info) { return std::string(info.param.name); });

// A picture of three vertical bands, red, green and blue, each a third wide.
QImage bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Integer division puts any remainder in blue: a width of 10 gives 3, 3 and 4 columns.
        const QRgb c = x < width / 3       ? qRgb(255, 0, 0)
                       : x < 2 * width / 3 ? qRgb(0, 255, 0)
                                           : qRgb(0, 0, 255);
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, c);
    }
    return image;
}

std::array<int, 3> at(const RgbImage &picture, int x, int y)
{
    const std::uint8_t *p = picture.at(x, y);
    return {p[0], p[1], p[2]};
}

TEST(FitPicture, CoverOfAWidePictureKeepsItsCentreBand)
{
    // 3 x 342 wide, so the middle third (green) fills the frame.
    const RgbImage out = fitPicture(bands(3 * 1026, 134), kFrame, FitMode::Cover, Qt::black);
    // Green spans source columns 1026 to 2051 and the crop keeps 1368 to 1709, so even the frame's
    // edge columns are pure green.
    for (int x : {0, 171, 341})
        EXPECT_EQ(at(out, x, 67), (std::array<int, 3>{0, 255, 0})) << x;
}

TEST(FitPicture, ContainLetterboxesOnTheBackground)
{
    const RgbImage out = fitPicture(bands(684, 684), kFrame, FitMode::Contain, QColor(10, 20, 30));
    // 134 x 134 centred: columns 104 to 237.
    EXPECT_EQ(at(out, 103, 67), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(at(out, 238, 67), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(at(out, 104, 67), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(out, 171, 67), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(at(out, 237, 67), (std::array<int, 3>{0, 0, 255}));
}

TEST(FitPicture, StretchKeepsAllThreeBands)
{
    // Contain would make this about 45 columns wide, leaving columns 10 and 331 black.
    const RgbImage out = fitPicture(bands(300, 900), kFrame, FitMode::Stretch, Qt::black);
    EXPECT_EQ(at(out, 10, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(out, 171, 133), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(at(out, 331, 67), (std::array<int, 3>{0, 0, 255}));
}

TEST(FitPicture, AFineCheckerboardAveragesToMidGreyWithoutAliasing)
{
    // One-pixel black and white squares, 7.3 times the frame: an
    // interpolating filter would show stripes of black or white, an area
    // average gives the grey of half the light everywhere.
    QImage checker(2497, 978, QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const RgbImage out = fitPicture(checker, kFrame, FitMode::Stretch, Qt::black);
    // Averaging the stored bytes instead of linear light would give about 128.
    for (std::uint8_t v : out.pixels)
        ASSERT_NEAR(v, 188, 3); // sRGB of 0.5 linear
}

TEST(FitPicture, TransparencyIsComposedOverTheBackground)
{
    QImage image(342, 134, QImage::Format_ARGB32);
    // White under zero alpha: ignoring alpha would show white, not blue.
    image.fill(qRgba(255, 255, 255, 0));
    for (int x = 0; x < 171; ++x)
        for (int y = 0; y < 134; ++y)
            image.setPixel(x, y, qRgba(255, 255, 255, 128));
    const RgbImage out = fitPicture(image, kFrame, FitMode::Cover, QColor(0, 0, 255));
    EXPECT_EQ(at(out, 300, 10), (std::array<int, 3>{0, 0, 255}));
    // Blending works on the stored values: 255 x 128 / 255 = 128, where linear light would give
    // about 188.
    EXPECT_EQ(at(out, 10, 10), (std::array<int, 3>{128, 128, 255}));
}

TEST(FitPicture, APictureOfTheFrameSizeIsCopied)
{
    QImage image(342, 134, QImage::Format_RGB32);
    for (int y = 0; y < 134; ++y)
        for (int x = 0; x < 342; ++x)
            image.setPixel(x, y, qRgb(x % 256, (x * y) % 256, (7 * y) % 256));
    // At equal size every mode maps the whole source onto the whole frame, so the values must
    // survive exactly.
    for (FitMode mode : {FitMode::Cover, FitMode::Contain, FitMode::Stretch}) {
        const RgbImage out = fitPicture(image, kFrame, mode, Qt::black);
        for (int y = 0; y < 134; ++y)
            for (int x = 0; x < 342; ++x)
                ASSERT_EQ(at(out, x, y),
                          (std::array<int, 3>{qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)),
                                              qBlue(image.pixel(x, y))}));
    }
}

} // namespace
