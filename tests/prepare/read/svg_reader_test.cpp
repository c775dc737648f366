/*
 * Feeds SVG text to parseSvg and checks what it refuses, what it strips and what it keeps, then
 * draws accepted documents with renderSvg and samples single pixels. The refused inputs form a
 * table run through one parameterised test, which looks for a phrase in the words refusalWords
 * makes of the error. The other tests assert an empty error first, because content, size and
 * pixels mean something only for an accepted document. Inputs are built in memory, and the tests
 * share no state.
 */
#include "refusal_words.h"
#include "svg_reader.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

struct RefusedCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char *name;
    std::string svg;
    // A UTF-8 fragment of the expected message, not the whole of it, so rows refused for the same
    // reason can share one.
    const char *says;
};

// Short text that expands enormously: each level holds copies references to the level below. With
// 8 levels of 10 copies the text has 81 use elements, yet the last one stands for 10^8 rectangles.
std::string multiplyingUses(int levels, int copies)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'><defs>"
                    "<rect id='l0' width='1' height='1'/>";
    for (int i = 1; i <= levels; ++i) {
        // Level i refers only to level i - 1, so there is no cycle and the refusal must come from
        // the count, not from self-reference.
        s += "<g id='l" + std::to_string(i) + "'>";
        for (int c = 0; c < copies; ++c)
            s += "<use xlink:href='#l" + std::to_string(i - 1) + "'/>";
        s += "</g>";
    }
    // Content of defs is not drawn by itself; this last use is what sets off the whole expansion.
    return s + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/></svg>";
}

// Every group is closed, so the XML is well formed, and at depth 5000 it has just 5001 elements,
// far below the 200000 limit: depth alone is left as the reason to refuse.
std::string nested(int depth)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    for (int i = 0; i < depth; ++i)
        s += "<g>";
    for (int i = 0; i < depth; ++i)
        s += "</g>";
    return s + "</svg>";
}

class SvgRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SvgRefused, SaysWhy)
{
    const SvgDocument document = parseSvg(QByteArray::fromStdString(GetParam().svg));
    // A refusal must leave no content behind; a partly parsed document would fail here even with
    // the right message.
    EXPECT_TRUE(document.content.isEmpty());
    EXPECT_TRUE(refusalWords(document.error).contains(QString::fromUtf8(GetParam().says)))
        << refusalWords(document.error).toStdString();
}

// Near neighbours in the table differ on purpose: Malformed breaks inside a tag, while Unclosed
// has no error until the input ends. NoSize gives neither width nor height, so its size can come
// only from a viewBox whose width is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SvgRefused,
    testing::Values(
        RefusedCase{"BillionLaughs",
                    "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>"
                    "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
                    "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>"
                    "<text>&b;</text></svg>",
                    "entidades"},
        RefusedCase{"ExternalEntity",
                    "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
                    "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>"
                    "<text>&x;</text></svg>",
                    "entidades"},
        RefusedCase{"UsesThatMultiply", multiplyingUses(8, 10), "mais de 200000 elementos"},
        RefusedCase{"UseOfItself",
                    "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='9' height='9'>"
                    "<g id='a'><use xlink:href='#a'/></g></svg>",
                    "a si mesmo"},
        RefusedCase{"DeepNesting", nested(5000), "níveis"},
        RefusedCase{"Malformed",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><rect </svg>",
                    "não é XML válido"},
        RefusedCase{"Unclosed", "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>",
                    "não é XML válido"},
        RefusedCase{"NotSvg", "<?xml version='1.0'?><html><body/></html>", "formato legível"},
        RefusedCase{"NoSize", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 10'/>",
                    "não tem pixels"},
        RefusedCase{"NestedSvgInADataUri",
                    "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='9' height='9'>"
                    "<image xlink:href='data:image/svg+xml,%3Csvg "
                    "xmlns=%22http://www.w3.org/2000/svg%22/%3E' width='9' height='9'/></svg>",
                    "outro SVG dentro de si"},
        RefusedCase{"ImportedStyle",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>"
                    "<style>@import url(other.css);</style></svg>",
                    "folhas de estilo"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(Svg, ReferencesOutsideTheFileAreDroppedAndTheRestKept)
{
    const SvgDocument document = parseSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='20' height='10'>"
        "<?xml-stylesheet href='style.css'?>"
        "<image xlink:href='/etc/secret.png' width='20' height='10'/>"
        "<image href='http://example.invalid/x.png' width='20' height='10'/>"
        "<rect id='r' width='10' height='10' fill='url(file.svg#g)'/>"
        "<rect x='10' width='10' height='10' fill='#00ff00'/>"
        "<use xlink:href='other.svg#r'/>"
        "</svg>");
    ASSERT_TRUE(document.error.isEmpty()) << refusalWords(document.error).toStdString();
    // Searches the raw bytes, so a name must be gone from attributes and processing instructions
    // alike, not merely be ignored when drawing.
    for (const char *gone : {"secret", "example", "file.svg", "other.svg", "style.css"})
        EXPECT_FALSE(document.content.contains(gone)) << gone;
    // Guards against passing by dropping everything: the harmless rectangle has to survive.
    EXPECT_TRUE(document.content.contains("#00ff00"));
    EXPECT_EQ(document.size, QSizeF(20, 10));
}

// What the renderer is given refers to nothing outside the file: an <image>
// keeps only a picture it carries, in a data: URI written anew; every other
// reference of an <image> (a "#fragment" is a file name to it) goes, in any
// case of its scheme.
TEST(Svg, AnImageKeepsOnlyThePictureItCarriesWrittenAnew)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    // toBase64 gives one unbroken line, the form the rewritten URI is compared with below.
    const QByteArray base64 = png.toBase64();
    // The first image has a leading space, upper-case scheme and encoding, and a line break after
    // ten base64 characters; it must still be recognised as a carried picture.
    const SvgDocument document = parseSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='20' height='10'>"
        "<image xlink:href=' DATA:image/png;BASE64," +
        base64.left(10) + "\n" + base64.mid(10) +
        "' width='4' height='2'/>"
        "<image xlink:href='DATA:secret.png' width='4' height='2'/>"
        "<image xlink:href='#r' width='4' height='2'/>"
        "<image href='data:image/png;base64,@@@' width='4' height='2'/>"
        "<rect id='r' width='1' height='1'/></svg>");
    ASSERT_TRUE(document.error.isEmpty()) << refusalWords(document.error).toStdString();
    EXPECT_TRUE(document.content.contains("data:image/png;base64," + base64))
        << document.content.toStdString();
    // Counts href and xlink:href together, since one contains the other: of four images, one keeps
    // its reference.
    EXPECT_EQ(document.content.count("href="), 1) << document.content.toStdString();
    EXPECT_FALSE(document.content.contains("secret"));
    EXPECT_FALSE(document.content.contains("@@@"));
}

TEST(Svg, AHugeViewBoxIsDrawnAtTheSizeAskedFor)
{
    const SvgDocument document =
        parseSvg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000000000 1000000000'>"
                 "<rect width='500000000' height='1000000000' fill='#ff0000'/></svg>");
    ASSERT_TRUE(document.error.isEmpty()) << refusalWords(document.error).toStdString();
    // Maps the whole document, a billion units a side, onto 100 pixels. The red half then covers
    // columns 0 to 49, so x = 10 is red and x = 90 stays transparent.
    const QImage image = renderSvg(document, QRectF(QPointF(0, 0), document.size),
                                   QRect(0, 0, 100, 100), QSize(100, 100));
    // Stops here on a wrong size, before pixels that may not exist are read.
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(image.pixel(10, 50), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(90, 50)), 0);
}

TEST(Svg, TheWindowLandsOnTheTarget)
{
    // Four vertical bands of 25 units; the window holds the middle two.
    const SvgDocument document =
        parseSvg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 50'>"
                 "<rect x='0' width='25' height='50' fill='#ff0000'/>"
                 "<rect x='25' width='25' height='50' fill='#00ff00'/>"
                 "<rect x='50' width='25' height='50' fill='#0000ff'/>"
                 "<rect x='75' width='25' height='50' fill='#ffffff'/></svg>");
    ASSERT_TRUE(document.error.isEmpty()) << refusalWords(document.error).toStdString();
    // Units 25 to 75 land on columns 10 to 109, two pixels per unit. Column 30 shows unit 35, in
    // the green band, and column 90 shows unit 65, in the blue one.
    const QImage image =
        renderSvg(document, QRectF(25, 0, 50, 50), QRect(10, 0, 100, 100), QSize(120, 100));
    // The red and white bands lie just outside the window, so drawing that spilled past the target
    // would make these two pixels opaque.
    EXPECT_EQ(qAlpha(image.pixel(5, 50)), 0);   // left of the target
    EXPECT_EQ(qAlpha(image.pixel(115, 50)), 0); // right of it
    EXPECT_EQ(image.pixel(30, 50), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(90, 50), qRgb(0, 0, 255));
}

} // namespace
