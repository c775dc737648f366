#include "colour.h"
#include "device_palette.h"
#include "device_view.h"
#include "image_generator.h"
#include "png_fixture.h"
#include "png_output.h"
#include "prepare.h"
#include "protocol.h"
#include "quantize.h"
#include "refusal_words.h"
#include "render.h"
#include "temp_dir.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

constexpr int kWidth = protocol::kImageWidth;
constexpr int kHeight = protocol::kImageHeight;

using Painter = void (*)(RgbImage &);

RgbImage painted(Painter paint)
{
    RgbImage picture(kWidth, kHeight);
    paint(picture);
    return picture;
}

void set(RgbImage &p, int x, int y, int r, int g, int b)
{
    std::uint8_t *o = p.at(x, y);
    o[0] = std::uint8_t(r);
    o[1] = std::uint8_t(g);
    o[2] = std::uint8_t(b);
}

// Red beside purple: one device key, two colours.
void redAndPurple(RgbImage &p)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            x < kWidth / 2 ? set(p, x, y, 255, 0, 0) : set(p, x, y, 170, 0, 255);
}

// Smooth hues over the whole frame: tens of thousands of colours.
void rainbow(RgbImage &p)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            set(p, x, y, (x * 255) / (kWidth - 1), (y * 255) / (kHeight - 1),
                255 - (x + y) * 255 / (kWidth + kHeight - 2));
}

void noise(RgbImage &p)
{
    std::mt19937 random(7);
    for (std::uint8_t &v : p.pixels)
        v = std::uint8_t(random() & 0xff);
}

// 200 colours, every one of them sharing its key with another.
void collisions(RgbImage &p)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int i = (x / 18 + 19 * (y / 14)) % 100;
            // (r, g, b) and (r, g + 3, b - 7) have the same key.
            if ((x / 9) % 2)
                set(p, x, y, 20 + i, 40 + i, 100);
            else
                set(p, x, y, 20 + i, 43 + i, 93);
        }
}

struct ExactnessCase {
    const char *name;
    Painter paint;
    bool dither;
};

class Exactness : public testing::TestWithParam<ExactnessCase> {};

TEST_P(Exactness, TheDeviceShowsEveryPixelOfTheResult)
{
    const RgbImage input = painted(GetParam().paint);
    const IndexedImage reduced = reduceForDevice(input, GetParam().dither ? kDitheringLevel : 0.0f);
    ASSERT_EQ(reduced.indices.size(), input.pixelCount());
    ASSERT_LE(reduced.palette.size(), 256u);
    EXPECT_TRUE(keysDistinct(reduced.palette));
    const RgbImage written = reduced.toRgb();
    EXPECT_EQ(deviceView(written), written);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Exactness,
                         testing::Values(ExactnessCase{"RedAndPurple", redAndPurple, true},
                                         ExactnessCase{"Rainbow", rainbow, true},
                                         ExactnessCase{"RainbowNoDither", rainbow, false},
                                         ExactnessCase{"Noise", noise, true},
                                         ExactnessCase{"Collisions", collisions, true}),
                         [](const testing::TestParamInfo<ExactnessCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Prepare, RedAndPurpleStayTwoColoursThatLookLikeThemselves)
{
    const RgbImage input = painted(redAndPurple);
    const RgbImage shownStraight = deviceView(input);
    EXPECT_EQ(shownStraight.at(300, 50)[0], 255); // sent as it is, purple shows red

    bool passedThrough = true;
    const IndexedImage reduced = reduceForDevice(input, kDitheringLevel, &passedThrough);
    EXPECT_FALSE(passedThrough);
    ASSERT_EQ(reduced.palette.size(), 2u);
    const RgbImage shown = deviceView(reduced.toRgb());
    const auto lab = [](const std::uint8_t *p) {
        return colour::linearToCieLab(
            {colour::toLinear(p[0]), colour::toLinear(p[1]), colour::toLinear(p[2])});
    };
    EXPECT_LT(colour::deltaE2000(lab(shown.at(10, 10)), lab(input.at(10, 10))), 1.0f);
    EXPECT_LT(colour::deltaE2000(lab(shown.at(300, 10)), lab(input.at(300, 10))), 1.0f);
}

TEST(Prepare, APictureTheDeviceAlreadyShowsPassesThroughUnchanged)
{
    RgbImage input(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            set(input, x, y, (x / 2) % 16 * 17, y % 16, 60); // 256 colours, keys 153 i + 7 j
    const auto colours = exactColours(input);
    ASSERT_TRUE(colours && colours->size() == 256u && keysDistinct(*colours));
    bool passedThrough = false;
    EXPECT_EQ(reduceForDevice(input, kDitheringLevel, &passedThrough).toRgb(), input);
    EXPECT_TRUE(passedThrough);
}

// Through real files: a PNG in, the written PNG decoded by the window's own
// decoder and converted as the device converts it.
class PrepareFiles : public testing::Test {
protected:
    TempDir m_dir;

    static RgbImage shownByDevice(const std::string &path)
    {
        const GeneratedImage generated = generateTransferImage(path);
        EXPECT_TRUE(generated.ok) << int(generated.refusal);
        const std::vector<std::uint8_t> bgra = renderTransferImage(generated.bytes);
        RgbImage shown(kWidth, kHeight);
        for (std::size_t i = 0; i < shown.pixelCount() && !bgra.empty(); ++i) {
            shown.pixels[3 * i] = bgra[4 * i + 2];
            shown.pixels[3 * i + 1] = bgra[4 * i + 1];
            shown.pixels[3 * i + 2] = bgra[4 * i];
        }
        return shown;
    }
};

TEST_F(PrepareFiles, TheWindowLoadsTheWrittenFileAndShowsItExactly)
{
    QImage photo(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 1199, y * 255 / 899, (x ^ y) & 0xff));
    const std::string in = m_dir.file("photo.jpg"), out = m_dir.file("out.png");
    ASSERT_TRUE(photo.save(QString::fromStdString(in), "jpg", 95));

    const PreparedPicture prepared = preparePicture(QString::fromStdString(in), {});
    ASSERT_TRUE(prepared.error.isEmpty()) << refusalWords(prepared.error).toStdString();
    ASSERT_TRUE(writeIndexedPng(prepared.image, QString::fromStdString(out)).ok());

    const QImage written(QString::fromStdString(out));
    EXPECT_EQ(written.size(), QSize(kWidth, kHeight));
    EXPECT_FALSE(written.hasAlphaChannel());
    EXPECT_EQ(shownByDevice(out), prepared.image.toRgb());
    EXPECT_GT(prepared.difference.perPixel, 0.0);
    EXPECT_LT(prepared.difference.blurred, prepared.difference.perPixel);
}

TEST_F(PrepareFiles, AFileTheDeviceAlreadyShowsIsWrittenWithTheSamePixels)
{
    const std::string in = m_dir.file("logo.png"), out = m_dir.file("out.png");
    QImage logo(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            logo.setPixel(x, y, (x / 30 + y / 30) % 2 ? qRgb(255, 0, 0) : qRgb(250, 250, 240));
    ASSERT_TRUE(logo.save(QString::fromStdString(in), "png"));
    const PreparedPicture prepared = preparePicture(QString::fromStdString(in), {});
    ASSERT_TRUE(prepared.error.isEmpty());
    EXPECT_TRUE(prepared.passedThrough);
    ASSERT_TRUE(writeIndexedPng(prepared.image, QString::fromStdString(out)).ok());
    EXPECT_EQ(QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32), logo);
    EXPECT_EQ(prepared.difference.perPixel, 0.0);
}

} // namespace

namespace {

// A logo on transparency: flat colours with antialiased edges, and a band
// of smooth gradient, so that there are more than 256 colours to reduce.
QImage flatLogo()
{
    QImage logo(900, 600, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc0, 0x30, 0x20));
    painter.drawEllipse(QRectF(60, 40, 420, 420));
    painter.setBrush(QColor(0x20, 0x50, 0xa0));
    painter.drawRoundedRect(QRectF(500, 100, 340, 300), 40, 40);
    QLinearGradient gradient(0, 0, 900, 0);
    gradient.setColorAt(0, QColor(250, 240, 200));
    gradient.setColorAt(1, QColor(30, 160, 90));
    painter.setBrush(gradient);
    painter.drawRect(QRectF(40, 500, 820, 80));
    return logo;
}

TEST_F(PrepareFiles, AFlatLogoIsShownWholeAndItsFlatAreasWithoutSpecks)
{
    const std::string in = m_dir.file("logo.png");
    ASSERT_TRUE(flatLogo().save(QString::fromStdString(in), "png"));
    PrepareOptions options;
    options.fit.background = QColor(255, 255, 255);
    const PreparedPicture prepared = preparePicture(QString::fromStdString(in), options);
    ASSERT_TRUE(prepared.error.isEmpty()) << refusalWords(prepared.error).toStdString();
    EXPECT_EQ(prepared.plan.mode, FitMode::Contain);
    EXPECT_TRUE(prepared.plan.graphic);
    const RgbImage out = prepared.image.toRgb();
    // Inside every flat area (a pixel whose 5 x 5 neighbourhood in the
    // fitted picture is one colour), the output is that colour.
    const RgbImage &fitted = prepared.fitted;
    int flat = 0, specks = 0;
    for (int y = 2; y < kHeight - 2; ++y)
        for (int x = 2; x < kWidth - 2; ++x) {
            bool same = true;
            for (int dy = -2; dy <= 2 && same; ++dy)
                for (int dx = -2; dx <= 2 && same; ++dx)
                    same =
                        std::equal(fitted.at(x, y), fitted.at(x, y) + 3, fitted.at(x + dx, y + dy));
            if (!same)
                continue;
            ++flat;
            specks += !std::equal(fitted.at(x, y), fitted.at(x, y) + 3, out.at(x, y));
        }
    EXPECT_GT(flat, kWidth * kHeight / 3);
    EXPECT_EQ(specks, 0);
}

// A flat area of a palette colour beside noise that no palette colour
// matches, dithered at full strength: the error of the noise must not spill
// into the flat area, which stays its colour to the last pixel. Dithered
// the same everywhere, the diffusion does spill, and the search that follows
// it must take every speck back: each costs its pixel far more than it gives
// the blurred picture.
TEST(Remap, FlatAreasOfAPaletteColourTakeNoErrorFromTheirNeighbours)
{
    RgbImage picture(120, 60);
    std::mt19937 random(11);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            x < 60
                ? set(picture, x, y, 200, 120, 40)
                : set(picture, x, y, int(random() % 256), int(random() % 256), int(random() % 256));
    // Colours a step or two from the flat one, as a palette of a picture
    // with a gradient has them.
    const std::vector<Rgb8> palette{{200, 120, 40},  {206, 126, 46}, {194, 114, 34}, {0, 0, 0},
                                    {255, 255, 255}, {255, 0, 0},    {0, 255, 0},    {0, 0, 255}};
    const auto specks = [&](const IndexedImage &out) {
        int count = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 58; ++x) // away from the edge, whose neighbours differ
                count += out.indices[std::size_t(y * 120 + x)] != 0;
        return count;
    };
    EXPECT_EQ(specks(remap(picture, palette, 1.0f, 1.0f)), 0);
    EXPECT_EQ(specks(remap(picture, palette, 1.0f)), 0);
}

// Undithered, each pixel takes the entry its own colour alone would take,
// however many colours the picture has and however often they come back:
// a choice remembered for one colour is never given to another.
TEST(Remap, UnditheredEveryPixelTakesWhatItsColourAloneTakes)
{
    RgbImage picture(kWidth, kHeight);
    std::mt19937 random(5);
    // Far more colours than the remembered choices, each of them twice or more.
    std::vector<std::array<int, 3>> colours(9000);
    for (auto &c : colours)
        c = {int(random() % 256), int(random() % 256), int(random() % 256)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto &c = colours[random() % colours.size()];
            set(picture, x, y, c[0], c[1], c[2]);
        }
    std::vector<Rgb8> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});

    const IndexedImage out = remap(picture, palette, 0.0f);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            RgbImage alone(1, 1);
            std::copy_n(picture.at(x, y), 3, alone.at(0, 0));
            wrong +=
                remap(alone, palette, 0.0f).indices[0] != out.indices[std::size_t(y * kWidth + x)];
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
