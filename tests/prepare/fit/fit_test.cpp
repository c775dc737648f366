#include "fit.h"
#include "refusal_words.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const QSize kFrame(342, 134);

struct GeometryCase {
    const char *name;
    QSize source;
    FitMode mode;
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
    for (std::uint8_t v : out.pixels)
        ASSERT_NEAR(v, 188, 3); // sRGB of 0.5 linear
}

TEST(FitPicture, TransparencyIsComposedOverTheBackground)
{
    QImage image(342, 134, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 0));
    for (int x = 0; x < 171; ++x)
        for (int y = 0; y < 134; ++y)
            image.setPixel(x, y, qRgba(255, 255, 255, 128));
    const RgbImage out = fitPicture(image, kFrame, FitMode::Cover, QColor(0, 0, 255));
    EXPECT_EQ(at(out, 300, 10), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(out, 10, 10), (std::array<int, 3>{128, 128, 255}));
}

TEST(FitPicture, APictureOfTheFrameSizeIsCopied)
{
    QImage image(342, 134, QImage::Format_RGB32);
    for (int y = 0; y < 134; ++y)
        for (int x = 0; x < 342; ++x)
            image.setPixel(x, y, qRgb(x % 256, (x * y) % 256, (7 * y) % 256));
    for (FitMode mode : {FitMode::Cover, FitMode::Contain, FitMode::Stretch}) {
        const RgbImage out = fitPicture(image, kFrame, mode, Qt::black);
        for (int y = 0; y < 134; ++y)
            for (int x = 0; x < 342; ++x)
                ASSERT_EQ(at(out, x, y),
                          (std::array<int, 3>{qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)),
                                              qBlue(image.pixel(x, y))}));
    }
}

// A photo-like picture: noise of many colours, nothing flat.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb(int(60 + random() % 120), int(80 + random() % 100), int(40 + random() % 150)));
    return image;
}

// A logo: a red disc on full transparency.
QImage logo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                width * height / 9)
                image.setPixel(x, y, qRgba(200, 30, 20, 255));
    return image;
}

// A QR-like pattern of black and white modules of 8 pixels, opaque.
QImage modules(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(5);
    std::vector<int> bits(std::size_t((width / 8 + 1) * (height / 8 + 1)));
    for (int &b : bits)
        b = int(random() % 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           bits[std::size_t((y / 8) * (width / 8 + 1) + x / 8)]
                               ? qRgb(0, 0, 0)
                               : qRgb(255, 255, 255));
    return image;
}

struct AutoCase {
    const char *name;
    QImage (*make)(int, int);
    QSize size;
    FitMode chosen;
    bool graphic;
};

class FitAuto : public testing::TestWithParam<AutoCase> {};

TEST_P(FitAuto, ChoosesContainForGraphicsAndForWhatCoverWouldCutByAThird)
{
    const AutoCase &c = GetParam();
    const FitPlan plan = planFit(c.make(c.size.width(), c.size.height()), kFrame, FitRequest());
    EXPECT_EQ(plan.mode, c.chosen);
    EXPECT_EQ(plan.graphic, c.graphic);
    EXPECT_EQ(plan.resample, Resample::Stored);
    if (plan.mode == FitMode::Contain) {
        EXPECT_EQ(plan.window, QRectF(QPointF(0, 0), QSizeF(c.size)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FitAuto,
    testing::Values(
        // 16:9 loses 30 % of its height in cover, 3:2 loses 41 %.
        AutoCase{"WidePhoto", photoLike, {640, 360}, FitMode::Cover, false},
        AutoCase{"PhotoOfTheFrameShape", photoLike, {684, 268}, FitMode::Cover, false},
        AutoCase{"ThreeByTwoPhoto", photoLike, {600, 400}, FitMode::Contain, false},
        AutoCase{"TallPhoto", photoLike, {300, 600}, FitMode::Contain, false},
        AutoCase{"WideLogo", logo, {640, 360}, FitMode::Contain, true},
        AutoCase{"WideQrLikePattern", modules, {640, 360}, FitMode::Contain, true}),
    [](const testing::TestParamInfo<AutoCase> &info) { return std::string(info.param.name); });

// 16:9, a smooth blue-green background with a little grain, and a patch of skin-coloured
// detail placed at `where` (0 left to 1 right): the cover window follows it.
QImage subjectAt(double where)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    std::mt19937 random(9);
    const int cx = int(where * 1280), cy = 200;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const int grain = int(random() % 3);
            image.setPixel(x, y,
                           std::abs(x - cx) < 60 && std::abs(y - cy) < 80
                               ? qRgb(int(180 + random() % 60), int(120 + random() % 50),
                                      int(100 + random() % 40))
                               : qRgb(40 + x * 40 / 1280 + grain, 100 + y * 60 / 720 + grain,
                                      150 + x * 40 / 1280 + grain));
        }
    return image;
}

TEST(FitCover, TheWindowGoesWhereTheSubjectIs)
{
    // 1280 x 720 keeps a 1280 x 502 band; the subject's rows are 120 to 280.
    // This picture is cut in height: the band should hold the top subject.
    QImage top = subjectAt(0.5);
    const FitPlan plan = planFit(top, kFrame, FitRequest());
    ASSERT_EQ(plan.mode, FitMode::Cover);
    EXPECT_NEAR(plan.cutHeight, 1 - 502.0 / 720, 0.01);
    EXPECT_LE(plan.window.top(), 120);
    EXPECT_GE(plan.window.bottom(), 280);

    // The same in width: a picture wider than the frame, subject at either end.
    for (double where : {0.08, 0.92}) {
        const QImage wide = subjectAt(where).scaled(1280, 400);
        const FitPlan p = planFit(wide, kFrame, FitRequest());
        ASSERT_EQ(p.mode, FitMode::Cover);
        const double subject = where * 1280;
        EXPECT_LE(p.window.left(), subject - 60) << where;
        EXPECT_GE(p.window.right(), subject + 60) << where;
    }
}

TEST(FitCover, APictureWithoutASubjectKeepsItsCentre)
{
    QImage flat(1280, 720, QImage::Format_RGB32);
    flat.fill(qRgb(30, 90, 160));
    FitRequest request;
    request.mode = FitMode::Cover;
    const FitPlan plan = planFit(flat, kFrame, request);
    EXPECT_NEAR(plan.window.center().y(), 360, 6);
}

struct GravityCase {
    const char *name;
    FitMode mode;
    Gravity gravity;
    QRectF window;
    QRect target;
};

class FitGravity : public testing::TestWithParam<GravityCase> {};

TEST_P(FitGravity, PlacesTheWindowOrThePicture)
{
    FitRequest request;
    request.mode = GetParam().mode;
    request.gravity = GetParam().gravity;
    // 684 x 536 is two frames wide and four high: cover keeps a 684 x 268 band.
    const FitPlan plan = planFit(subjectAt(0.5).scaled(684, 536), kFrame, request);
    EXPECT_EQ(plan.window, GetParam().window);
    EXPECT_EQ(plan.target, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, FitGravity,
    testing::Values(
        GravityCase{
            "CoverNorth", FitMode::Cover, Gravity::North, {0, 0, 684, 268}, {0, 0, 342, 134}},
        GravityCase{
            "CoverSouth", FitMode::Cover, Gravity::SouthWest, {0, 268, 684, 268}, {0, 0, 342, 134}},
        GravityCase{
            "CoverCenter", FitMode::Cover, Gravity::Center, {0, 134, 684, 268}, {0, 0, 342, 134}},
        // Contain shows it 171 wide: at the left, centred or at the right.
        GravityCase{
            "ContainWest", FitMode::Contain, Gravity::West, {0, 0, 684, 536}, {0, 0, 171, 134}},
        GravityCase{"ContainCenter",
                    FitMode::Contain,
                    Gravity::Center,
                    {0, 0, 684, 536},
                    {85, 0, 171, 134}},
        GravityCase{"ContainEast",
                    FitMode::Contain,
                    Gravity::NorthEast,
                    {0, 0, 684, 536},
                    {171, 0, 171, 134}}),
    [](const testing::TestParamInfo<GravityCase> &info) { return std::string(info.param.name); });

TEST(FitCrop, TheCropIsFittedAsIfItWereThePicture)
{
    // The middle two of four bands, cropped, stretched over the whole frame.
    FitRequest request;
    request.mode = FitMode::Stretch;
    request.crop = QRectF(1026 / 3.0 * 1, 0, 1026 / 3.0, 134);
    const QImage source = bands(1026, 134);
    const FitPlan plan = planFit(source, kFrame, request);
    EXPECT_EQ(plan.window, *request.crop);
    const RgbImage out =
        fitWindow(source, plan.window, plan.target, kFrame, Qt::black, plan.resample);
    for (int x : {2, 171, 339})
        EXPECT_EQ(at(out, x, 67), (std::array<int, 3>{0, 255, 0})) << x;

    // Cover inside the crop: its window stays inside it.
    request.mode = FitMode::Cover;
    request.gravity = Gravity::East;
    request.crop = QRectF(100, 0, 600, 134);
    const FitPlan cover = planFit(bands(1026, 400), kFrame, request);
    EXPECT_EQ(cover.window, QRectF(358, 0, 342, 134));
}

struct CropCheck {
    const char *name;
    QRectF crop;
    const char *says; // empty when the crop is good
};

class FitCropCheck : public testing::TestWithParam<CropCheck> {};

TEST_P(FitCropCheck, RefusesWhatLiesOutsideOrHasNoSize)
{
    const QString wrong = refusalWords(checkCrop(GetParam().crop, QSizeF(800, 600)));
    EXPECT_EQ(wrong.isEmpty(), std::string(GetParam().says).empty()) << wrong.toStdString();
    EXPECT_TRUE(wrong.contains(QString::fromUtf8(GetParam().says))) << wrong.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitCropCheck,
    testing::Values(CropCheck{"Whole", {0, 0, 800, 600}, ""},
                    CropCheck{"Inside", {10.5, 20, 300, 100}, ""},
                    CropCheck{
                        "PastTheRight", {700, 0, 101, 10}, "sai da imagem, que tem 800 x 600"},
                    CropCheck{"PastTheBottom", {0, 590, 10, 11}, "sai da imagem"},
                    CropCheck{"Negative", {-1, 0, 10, 10}, "sai da imagem"},
                    CropCheck{"ZeroWidth", {0, 0, 0, 10}, "positivas"},
                    CropCheck{"NegativeHeight", {0, 20, 10, -10}, "positivas"}),
    [](const testing::TestParamInfo<CropCheck> &info) { return std::string(info.param.name); });

// A black line of 1 to 3 pixels on white, across a picture three frames
// wide, at each phase against the output grid: the default fit leaves the
// contrast of the stored-value average, 85 for each of its pixels that one
// output pixel holds (linear light would leave about half of it).
TEST(FitResample, ThinLinesKeepTheirContrastByDefault)
{
    for (int width = 1; width <= 3; ++width)
        for (int phase = 0; phase < 3; ++phase) {
            QImage source(3 * 342, 3 * 134, QImage::Format_RGB32);
            source.fill(qRgb(255, 255, 255));
            const int x0 = 3 * 100 + phase;
            for (int y = 0; y < source.height(); ++y)
                for (int x = x0; x < x0 + width; ++x)
                    source.setPixel(x, y, qRgb(0, 0, 0));
            FitRequest request;
            request.mode = FitMode::Stretch;
            const FitPlan plan = planFit(source, kFrame, request);
            const RgbImage out =
                fitWindow(source, plan.window, plan.target, kFrame, Qt::white, plan.resample);
            int darkest = 255;
            for (int x = 95; x < 110; ++x)
                darkest = std::min<int>(darkest, at(out, x, 67)[1]);
            // The most of the line's pixels that fall in one block of three.
            int most = 0;
            for (int block = 99; block <= 101; ++block) {
                int inside = 0;
                for (int x = x0; x < x0 + width; ++x)
                    inside += x / 3 == block;
                most = std::max(most, inside);
            }
            EXPECT_EQ(255 - darkest, 85 * most) << width << " px at phase " << phase;
        }
}

} // namespace
