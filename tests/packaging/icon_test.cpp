// The icons a desktop shows are the window's own icon: the SVG draws the same
// artwork as window/icon.png, and each PNG is the SVG at its size.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kSvg = QStringLiteral(ICONS_DIR "/br.com.vavuza.interface_with_modbus.svg");

QImage renderSvg(const QTemporaryDir &dir, int size)
{
    const QString out = dir.filePath(QStringLiteral("%1.png").arg(size));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("--background-color=white"), QStringLiteral("-w"),
                QString::number(size), QStringLiteral("-h"), QString::number(size), kSvg,
                QStringLiteral("-o"), out});
    if (!rsvg.waitForFinished(30000) || rsvg.exitCode() != 0)
        return {};
    return QImage(out);
}

// Mean difference per channel, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

constexpr QRgb kDarkBlue = qRgb(6, 88, 156);
constexpr QRgb kWhite = qRgb(255, 255, 255);

TEST(IconTest, SvgDrawsTheWindowIcon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage window(QStringLiteral(WINDOW_ICON));
    ASSERT_EQ(window.size(), QSize(40, 40));
    const QImage svg = renderSvg(dir, 40);
    ASSERT_EQ(svg.size(), QSize(40, 40)) << "rsvg-convert (librsvg2-bin) failed";
    // Anti-aliased edges may differ a little; a moved or missing shape would not.
    EXPECT_LT(meanDifference(svg, window), 3.0);
}

TEST(IconTest, EachPngIsTheSvgAtItsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage png(QStringLiteral(ICONS_DIR "/%1.png").arg(size));
        ASSERT_EQ(png.size(), QSize(size, size));
        EXPECT_FALSE(png.hasAlphaChannel()) << "the icon is drawn on white";
        // Centres of the four shapes, dark blue; the gap between them, white.
        for (const auto &[x, y] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}})
            EXPECT_EQ(png.pixel(int(x * size), int(y * size)) & 0xffffff, kDarkBlue & 0xffffff);
        EXPECT_EQ(png.pixel(size / 2, size / 2) & 0xffffff, kWhite & 0xffffff);
        const QImage svg = renderSvg(dir, size);
        ASSERT_EQ(svg.size(), QSize(size, size));
        EXPECT_LT(meanDifference(svg, png), 1.0) << "run packaging/icons/render.sh";
    }
}

} // namespace
