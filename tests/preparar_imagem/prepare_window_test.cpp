#include "prepare_window_helpers.h"

#include "image_facts.h"
#include "preparation.h"
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "source_view.h"
#include "temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class PrepareWindowFlow : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        window.resize(1000, 800);
        window.show();
    }

    std::string source(const QImage &image = photo(1600, 1000))
    {
        const std::string format = GetParam();
        return writeImage(dir.file("foto." + std::string(format == "jpeg" ? "jpg" : format)), image,
                          format.c_str());
    }

    TempDir dir{"prepare_window"};
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
};

TEST_P(PrepareWindowFlow, CoverDragSaveGivesTheFileTheWindowShowed)
{
    const std::string path = source();
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    auto *save = key<QPushButton>(window, "prepare_save");
    EXPECT_TRUE(save->isEnabled());

    key<QAbstractButton>(window, "prepare_fit_cover")->click();
    ASSERT_TRUE(settles(window));
    const PrepareSettings before = window.preparation().settings();
    ASSERT_EQ(before.mode, FitMode::Cover);
    ASSERT_TRUE(before.frame);
    // Cover keeps the display's proportions: a frame across the whole width.
    EXPECT_NEAR(before.frame->width(), 1600, 1);
    EXPECT_NEAR(before.frame->width() / before.frame->height(), 342.0 / 134, 0.01);
    const QImage shownBefore = window.deviceView();
    const QImage zoomedBefore = key<QLabel>(window, "prepare_zoomed_view")->pixmap().toImage();

    // Down by an eighth of the picture's shown height: 125 of its pixels,
    // short of the bottom edge, where the frame would stop.
    auto *view = key<SourceView>(window, "prepare_source");
    const QRectF area = view->pictureArea();
    const QPointF grab = area.center();
    drag(view, grab, grab + QPointF(0, area.height() / 8));
    const PrepareSettings after = window.preparation().settings();
    ASSERT_TRUE(after.frame);
    EXPECT_NEAR(after.frame->y() - before.frame->y(), 125, 2);
    EXPECT_EQ(after.frame->size(), before.frame->size());
    ASSERT_TRUE(settles(window));
    // The crop of what prepare made is the frame dragged to.
    EXPECT_NEAR(window.preparation().view().plan.window.y(), after.frame->y(), 1);
    const QImage shown = window.deviceView();
    ASSERT_FALSE(shown.isNull());
    EXPECT_NE(shown, shownBefore);
    // The enlarged view is the same picture, each pixel a 2 x 2 square.
    const QImage zoomed = key<QLabel>(window, "prepare_zoomed_view")->pixmap().toImage();
    EXPECT_NE(zoomed, zoomedBefore);
    EXPECT_EQ(zoomed.size(), QSize(684, 268));
    EXPECT_EQ(zoomed.convertToFormat(QImage::Format_RGB32),
              shown.scaled(684, 268, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    const std::string saved = dir.file("tela.png");
    dialogs.saveAs = QString::fromStdString(saved);
    QStringList savedSignals;
    QObject::connect(&window, &PrepareWindow::saved, &window,
                     [&](const QString &file) { savedSignals.append(file); });
    save->click();
    EXPECT_TRUE(dialogs.messages.isEmpty())
        << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.suggested, QString::fromStdString(dir.file("foto-342x134.png")));
    EXPECT_EQ(savedSignals, QStringList{dialogs.saveAs});

    // "Carregar Imagem" takes it, and the device shows what the window showed.
    const ImageFacts facts = readImageFacts(saved);
    ASSERT_EQ(facts.kind, ImageFacts::Kind::Accepted);
    EXPECT_EQ(facts.width, 342u);
    EXPECT_EQ(facts.height, 134u);
    EXPECT_FALSE(facts.changedOnDevice());
    EXPECT_EQ(deviceViewOfFile(saved), shown.convertToFormat(QImage::Format_RGB32));
}

TEST_P(PrepareWindowFlow, EachFitShowsTheWholePictureOrTheFrame)
{
    const std::string path = source(photo(600, 600));
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    // A square picture: contain leaves borders of the background, stretch none.
    dialogs.pick = QColor(0, 0, 255);
    key<QPushButton>(window, "prepare_background")->click();
    key<QAbstractButton>(window, "prepare_fit_contain")->click();
    ASSERT_TRUE(settles(window));
    QImage shown = window.deviceView();
    EXPECT_EQ(shown.pixel(2, 67), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(339, 67), qRgb(0, 0, 255));
    EXPECT_EQ(key<QPushButton>(window, "prepare_background")->text(), QStringLiteral("#0000FF"));

    key<QAbstractButton>(window, "prepare_fit_stretch")->click();
    ASSERT_TRUE(settles(window));
    shown = window.deviceView();
    EXPECT_NE(shown.pixel(2, 67), qRgb(0, 0, 255));

    key<QAbstractButton>(window, "prepare_fit_cover")->click();
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.preparation().view().plan.mode, FitMode::Cover);
    EXPECT_NEAR(window.preparation().view().plan.window.height(), 600 * 134.0 / 342, 1);

    // The figures prepare prints, in an operator's words; the measure's name
    // and both its figures for whoever points at them.
    const QLabel *figures = key<QLabel>(window, "prepare_figures");
    const Difference &difference = window.preparation().view().difference;
    const auto decimals = [](double value) {
        return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    EXPECT_TRUE(figures->text().startsWith(
        QStringLiteral("%1 cores; diferença média: %2 (imperceptível abaixo de 1). Preencher:")
            .arg(window.preparation().view().image.palette.size())
            .arg(decimals(difference.perPixel))))
        << figures->text().toStdString();
    EXPECT_FALSE(figures->text().contains(QStringLiteral("CIEDE2000")));
    EXPECT_EQ(figures->toolTip(),
              QStringLiteral("CIEDE2000 médio em relação à imagem ajustada: %1 por pixel, %2 com "
                             "desfoque (como vista de longe).")
                  .arg(decimals(difference.perPixel), decimals(difference.blurred)));
}

INSTANTIATE_TEST_SUITE_P(, PrepareWindowFlow, ::testing::Values("jpeg", "png"));

// A large photo: its refined view, read at a reduced scale, can come before
// the preview that tells the picture's size.
TEST(PrepareWindow, TheFiguresNameTheFrameKeptAndTheWholePicture)
{
    TempDir dir{"prepare_window_figures"};
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.resize(1000, 800);
    window.show();
    const std::string path = writeImage(dir.file("paisagem.jpg"), photo(4000, 2000), "jpeg");
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    ASSERT_EQ(window.preparation().view().plan.mode, FitMode::Cover);
    const QString figures = key<QLabel>(window, "prepare_figures")->text();
    EXPECT_TRUE(figures.contains(
        QStringLiteral("fica o quadro de 4000 x 1567 pixels da imagem de 4000 x 2000")))
        << figures.toStdString();
}

// A logo drawn as SVG: shown whole (the picture's own choice for a graphic),
// its flat colours kept, and saved as a file "Carregar Imagem" takes.
TEST(PrepareWindow, AnSvgLogoIsShownWholeAndSaved)
{
    TempDir dir{"prepare_window"};
    const std::string path = dir.file("logo.svg");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400">
  <rect width="400" height="400" fill="#ffffff"/>
  <circle cx="200" cy="200" r="150" fill="#d81b60"/>
  <rect x="120" y="170" width="160" height="60" fill="#1e88e5"/>
</svg>)");
    file.close();
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.preparation().settings().mode, FitMode::Contain);
    EXPECT_EQ(window.preparation().source().size, QSizeF(400, 400));
    const QImage shown = window.deviceView();
    // Borders of the black background, the logo's colours in the middle.
    EXPECT_EQ(shown.pixel(5, 67), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(171, 67), qRgb(0x1e, 0x88, 0xe5));
    EXPECT_EQ(shown.pixel(171, 30), qRgb(0xd8, 0x1b, 0x60));

    dialogs.saveAs = QString::fromStdString(dir.file("logo-342x134.png"));
    key<QPushButton>(window, "prepare_save")->click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const ImageFacts facts = readImageFacts(dir.file("logo-342x134.png"));
    ASSERT_EQ(facts.kind, ImageFacts::Kind::Accepted);
    EXPECT_EQ(deviceViewOfFile(dir.file("logo-342x134.png")),
              shown.convertToFormat(QImage::Format_RGB32));
}

// Transparent parts lie on the background colour: in the source view and
// in quick views too, which are fitted from the source view's picture.
TEST(PrepareWindow, ANewBackgroundShowsUnderTransparencyEverywhere)
{
    TempDir dir{"prepare_window"};
    QImage picture(800, 400, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 400; ++y)
        for (int x = 400; x < 800; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const std::string path = writeImage(dir.file("meio.png"), picture, "png");
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.preparation().source().picture.pixel(100, 500), qRgb(0, 0, 0));

    dialogs.pick = QColor(255, 0, 0);
    key<QPushButton>(window, "prepare_background")->click();
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.preparation().source().picture.pixel(100, 500), qRgb(255, 0, 0));
    EXPECT_EQ(window.deviceView().pixel(40, 67), qRgb(255, 0, 0));
    EXPECT_EQ(window.deviceView().pixel(300, 67), qRgb(0, 0, 255));
    // A quick view of a moved frame now has the new colour at once.
    PrepareSettings settings = window.preparation().settings();
    settings.mode = FitMode::Stretch;
    const PreparedView quick = quickView(window.preparation().source(), settings,
                                         window.preparation().view().image.palette);
    EXPECT_EQ(quick.deviceView.pixel(40, 67), qRgb(255, 0, 0));
}

// The same picture prepared again starts from what was chosen for it: the
// fit, the frame, the background and the dithering, shown as the controls'
// own state and in the view.
TEST(PrepareWindow, StartsFromTheChoicesGiven)
{
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("foto.jpg"), photo(1600, 1000), "jpeg");
    PrepareSettings contain;
    contain.mode = FitMode::Contain;
    contain.background = QColor(0, 0, 255);
    contain.dither = false;
    PrepareSettings cover;
    cover.mode = FitMode::Cover;
    cover.frame = QRectF(400, 500, 684, 268);
    cover.background = QColor(255, 255, 0);
    for (const PrepareSettings &start : {contain, cover}) {
        FakeDialogs dialogs;
        PrepareWindow window{dialogs};
        window.openFile(QString::fromStdString(path), start);
        ASSERT_TRUE(settles(window));
        EXPECT_EQ(window.preparation().settings(), start);
        const PreparedView &view = window.preparation().view();
        EXPECT_EQ(view.plan.mode, start.mode);
        EXPECT_EQ(key<QAbstractButton>(window, start.mode == FitMode::Cover ? "prepare_fit_cover"
                                                                            : "prepare_fit_contain")
                      ->isChecked(),
                  true);
        EXPECT_EQ(key<QCheckBox>(window, "prepare_dither")->isChecked(), start.dither);
        EXPECT_EQ(key<QPushButton>(window, "prepare_background")->text(),
                  start.background.name().toUpper());
        if (start.frame) {
            EXPECT_NEAR(view.plan.window.x(), start.frame->x(), 1);
            EXPECT_NEAR(view.plan.window.y(), start.frame->y(), 1);
            EXPECT_NEAR(view.plan.window.width(), start.frame->width(), 1);
        } else {
            // A photo narrower than the screen in "Ajustar": bars of the
            // background left and right.
            EXPECT_EQ(window.deviceView().pixel(2, 67), qRgb(0, 0, 255));
        }
    }
}

// The file changed since the frame was chosen: the frame is brought inside
// the picture and the view made with it, never an error.
TEST(PrepareWindow, AFrameChosenForALargerPictureIsBroughtInside)
{
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("foto.png"), photo(800, 500), "png");
    PrepareSettings start;
    start.mode = FitMode::Cover;
    start.frame = QRectF(1000, 700, 684, 268);
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path), start);
    ASSERT_TRUE(settles(window));
    const auto frame = window.preparation().settings().frame;
    ASSERT_TRUE(frame);
    EXPECT_TRUE(QRectF(0, 0, 800, 500).contains(*frame)) << frame->x() << "," << frame->y();
    EXPECT_EQ(window.preparation().view().plan.mode, FitMode::Cover);
    EXPECT_TRUE(key<QLabel>(window, "prepare_status")->text().isEmpty())
        << key<QLabel>(window, "prepare_status")->text().toStdString();
}

// The device's screen keeps a visible edge whatever the picture's own
// borders are: next to each side of the picture, at 1:1 and enlarged, lies
// a colour other than the borders'.
TEST(PrepareWindow, TheScreensEdgeShowsWhateverTheBordersColour)
{
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("quadrado.png"), photo(600, 600), "png");
    // Black as the panel around a real screen, white, and the bezel's own grey.
    for (const QColor background :
         {QColor(0, 0, 0), QColor(255, 255, 255), QColor(128, 128, 128)}) {
        SCOPED_TRACE(background.name().toStdString());
        FakeDialogs dialogs;
        PrepareWindow window{dialogs};
        window.resize(1200, 760);
        window.show();
        PrepareSettings start;
        start.mode = FitMode::Contain;
        start.background = background;
        window.openFile(QString::fromStdString(path), start);
        ASSERT_TRUE(settles(window));
        for (const char *name : {"prepare_device_view", "prepare_zoomed_view"}) {
            SCOPED_TRACE(name);
            QLabel *label = key<QLabel>(window, name);
            const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QSize picture = label->pixmap().size();
            ASSERT_FALSE(picture.isEmpty());
            const QRect inside((shown.width() - picture.width()) / 2,
                               (shown.height() - picture.height()) / 2, picture.width(),
                               picture.height());
            // "Ajustar" on a square picture: the borders are left and right.
            ASSERT_EQ(QColor(shown.pixel(inside.left(), inside.center().y())), background);
            ASSERT_EQ(QColor(shown.pixel(inside.right(), inside.center().y())), background);
            const auto standsOut = [&](QPoint step) {
                QPoint at = step.x() < 0   ? QPoint(inside.left(), inside.center().y())
                            : step.x() > 0 ? QPoint(inside.right(), inside.center().y())
                            : step.y() < 0 ? QPoint(inside.center().x(), inside.top())
                                           : QPoint(inside.center().x(), inside.bottom());
                for (int ring = 0; ring < 3; ++ring) {
                    at += step;
                    if (!shown.rect().contains(at))
                        return false;
                    if (QColor(shown.pixel(at)) != background)
                        return true;
                }
                return false;
            };
            EXPECT_TRUE(standsOut({-1, 0}));
            EXPECT_TRUE(standsOut({1, 0}));
            EXPECT_TRUE(standsOut({0, -1}));
            EXPECT_TRUE(standsOut({0, 1}));
        }
    }
}

} // namespace
