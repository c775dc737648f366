#include "child_process.h"
#include "emulator_process.h"
#include "file_preview_pane.h"
#include "picture_file.h"
#include "protocol.h"
#include "temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kW = protocol::kImageWidth;
constexpr int kH = protocol::kImageHeight;

class FilePreview : public testing::Test {
protected:
    TempDir dir{"pane"};
    FilePreviewPane pane;
};

// What the pane says, and when it offers "Preparar…", for the files an
// operator highlights.
TEST_F(FilePreview, SaysWhatTheDeviceWillShowAndOffersPreparingWhenItWillNotShowAsItIs)
{
    QObject::connect(&pane, &FilePreviewPane::prepareRequested, [](const QString &) {});
    struct Case {
        std::string name;
        std::string path;
        const char *says;
        bool view;
        bool prepare;
    };
    std::ofstream(dir.file("notes.txt")) << "notes\n";
    std::ofstream(dir.file("photo.jpg")) << "\xFF\xD8\xFF\xE0 JFIF";
    const Case cases[] = {
        {"few colours",
         writePicture(dir.file("flat.png"), kW, kH,
                      [](int x, int) { return x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }),
         "o display mostra como está", true, false},
        {"a photograph", writePicture(dir.file("photo.png")),
         " cores;\no display mostra 256 e troca as outras pela mais próxima.", true, true},
        {"red and purple",
         writePicture(dir.file("clash.png"), kW, kH,
                      [](int x, int) { return x < 100 ? qRgb(255, 0, 0) : qRgb(170, 0, 255); }),
         "PNG de 342 x 134, 2 cores;\no display não distingue 2 delas de outras e as mostra "
         "iguais.",
         true, true},
        {"a logo of another size", writePicture(dir.file("logo.png"), 800, 800), "PNG de 800 x 800",
         false, true},
        {"a JPEG", dir.file("photo.jpg"), "Imagem JPEG", false, true},
        {"notes", dir.file("notes.txt"), "Não é uma imagem.", false, false},
        {"a folder", dir.path(), "Não é um arquivo comum.", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane.describe(QString::fromStdString(c.path));
        EXPECT_TRUE(pane.factsText().contains(QString::fromUtf8(c.says)))
            << pane.factsText().toStdString();
        EXPECT_EQ(!pane.deviceView().isNull(), c.view);
        EXPECT_EQ(pane.offersPreparing(), c.prepare);
    }
}

// The operator reads how many colours the picture has, and what the device
// does with those past its 256.
TEST_F(FilePreview, CountsThePicturesOwnColours)
{
    // 6912 colours, 48 reds by 144 greens, over the picture again and again.
    const std::string path = writePicture(dir.file("cores.png"), kW, kH, [](int x, int y) {
        const int n = (y * kW + x) % 6912;
        return qRgb(n % 48 * 5, n / 48 % 144, 77);
    });
    pane.describe(QString::fromStdString(path));
    EXPECT_EQ(pane.factsText(), QStringLiteral("PNG de 342 x 134, 6912 cores;\no display mostra "
                                               "256 e troca as outras pela mais próxima."));
}

// Without a preparation to hand the file to, the pane offers none.
TEST_F(FilePreview, OffersNoPreparingThatNothingWouldDo)
{
    pane.describe(QString::fromStdString(writePicture(dir.file("photo.png"))));
    EXPECT_FALSE(pane.offersPreparing());
}

// Waits for the quick view of the file described; false if none came.
bool quickViewComes(FilePreviewPane &pane)
{
    QSignalSpy ready(&pane, &FilePreviewPane::preparedViewReady);
    return ready.wait(60000);
}

// For a picture that needs preparing, the pane shows what "Preparar…" gives
// with its start settings, made by the preparation program (which decodes
// in its confined child), after the words and without holding them up.
TEST_F(FilePreview, ShowsWhatPreparingWouldGiveForAPictureThatNeedsIt)
{
    pane.setPreviewProgram(QStringLiteral(PREPARAR_IMAGEM_PATH));
    // Half red, half blue, wider than the screen: "Preencher" keeps both halves.
    QImage halves(1200, 400, QImage::Format_RGB32);
    halves.fill(qRgb(220, 20, 20));
    for (int y = 0; y < 400; ++y)
        for (int x = 600; x < 1200; ++x)
            halves.setPixel(x, y, qRgb(20, 20, 220));
    const QString jpeg = QString::fromStdString(dir.file("foto.jpg"));
    ASSERT_TRUE(halves.save(jpeg, "JPEG", 95));
    const QString svg = QString::fromStdString(dir.file("logo.svg"));
    QFile logo(svg);
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>"
               "<rect width='400' height='400' fill='#20a040'/></svg>");
    logo.close();
    const QString large = QString::fromStdString(writePicture(dir.file("grande.png"), 800, 800));
    struct Case {
        QString path;
        QRgb left, right; // near the screen's left and right edges, in the middle row
    };
    for (const Case &c : {Case{jpeg, qRgb(220, 20, 20), qRgb(20, 20, 220)},
                          // A graphic is shown whole, on black.
                          Case{svg, qRgb(0, 0, 0), qRgb(0, 0, 0)}, Case{large, 0, 0}}) {
        SCOPED_TRACE(c.path.toStdString());
        pane.describe(c.path);
        // The words at once; the view when the program has made it.
        EXPECT_FALSE(pane.factsText().isEmpty());
        EXPECT_TRUE(pane.preparedView().isNull());
        ASSERT_TRUE(quickViewComes(pane));
        const QImage view = pane.preparedView();
        ASSERT_EQ(view.size(), QSize(kW, kH));
        EXPECT_TRUE(
            pane.findChild<QLabel *>(QStringLiteral("file_preview_prepared"))->isVisibleTo(&pane));
        if (c.left == 0)
            continue;
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b)) <
                   60;
        };
        EXPECT_TRUE(near(view.pixel(10, kH / 2), c.left)) << std::hex << view.pixel(10, kH / 2);
        EXPECT_TRUE(near(view.pixel(kW - 10, kH / 2), c.right))
            << std::hex << view.pixel(kW - 10, kH / 2);
    }
    // Highlighted again: the view the program made is shown at once.
    pane.describe(jpeg);
    EXPECT_FALSE(pane.preparedView().isNull());
}

// A file that only looks like a picture, or no program to ask: the words
// alone, and nothing waits.
TEST_F(FilePreview, WithoutAQuickViewTheWordsStandAlone)
{
    std::ofstream(dir.file("falsa.jpg")) << "\xFF\xD8\xFF\xE0 JFIF and nothing after";
    pane.setPreviewProgram(QStringLiteral(PREPARAR_IMAGEM_PATH));
    pane.describe(QString::fromStdString(dir.file("falsa.jpg")));
    ASSERT_TRUE(quickViewComes(pane));
    EXPECT_TRUE(pane.preparedView().isNull());
    EXPECT_FALSE(
        pane.findChild<QLabel *>(QStringLiteral("file_preview_prepared"))->isVisibleTo(&pane));
    EXPECT_EQ(pane.factsText(),
              QStringLiteral("Imagem JPEG.\n\"Carregar Imagem\" aceita só PNG: prepare a imagem."));

    pane.setPreviewProgram(QString::fromStdString(dir.file("falta")));
    pane.describe(QString::fromStdString(writePicture(dir.file("grande.png"), 800, 800)));
    ASSERT_TRUE(quickViewComes(pane));
    EXPECT_TRUE(pane.preparedView().isNull());
    EXPECT_TRUE(pane.factsText().startsWith(QStringLiteral("PNG de 800 x 800")));
}

// A keyboard user types the name in the dialog's field: the pane describes
// the file it names as it does the highlighted one, and nothing for a name
// that names no file.
TEST_F(FilePreview, DescribesTheFileWhoseNameIsTyped)
{
    const std::string flat = writePicture(dir.file("lisa.png"), kW, kH, [](int x, int) {
        return x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    });
    const std::string large = writePicture(dir.file("grande.png"), 800, 800);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QString::fromStdString(dir.path()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    pane.follow(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    struct Case {
        const char *typed;
        QString path;
        const char *says;
    };
    const Case cases[] = {
        {"lisa.png", QString::fromStdString(flat), "o display mostra como está"},
        {"lisa.pngx", QString(), ""},
        {"grande.png", QString::fromStdString(large), "PNG de 800 x 800"},
        // A whole path too, wherever the dialog is.
        {nullptr, QString::fromStdString(flat), "o display mostra como está"},
    };
    for (const Case &c : cases) {
        const QString typed = c.typed ? QString::fromUtf8(c.typed) : c.path;
        SCOPED_TRACE(typed.toStdString());
        name->clear();
        name->setFocus();
        // Else the dialog writes the highlighted file's name over what is typed.
        ASSERT_TRUE(name->hasFocus());
        QTest::keyClicks(name, typed);
        EXPECT_EQ(pane.path(), c.path) << "typed " << name->text().toStdString() << " in "
                                       << dialog.directory().path().toStdString();
        EXPECT_TRUE(pane.factsText().contains(QString::fromUtf8(c.says)))
            << pane.factsText().toStdString();
    }
}

// The pane's picture is what the device shows: the emulator's screen after
// the same file went up the line, pixel for pixel.
TEST_F(FilePreview, ShowsThePictureTheDeviceShows)
{
    const std::string picture = writePicture(dir.file("photo.png"));
    pane.describe(QString::fromStdString(picture));
    const QImage view = pane.deviceView().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(view.size(), QSize(kW, kH));

    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty()) << emulator.log();
    const pid_t pid = startProcess({DISPLAYCTL_PATH, "send-image", "-q", port, picture},
                                   {"/dev/null"}, {"/dev/null"});
    ASSERT_EQ(waitForExit(pid), 0);
    ASSERT_TRUE(emulator.waitForLog("image complete", 20s)) << emulator.log();
    // The log line comes just before the snapshot is written.
    QImage screen;
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
        screen = QImage(QString::fromStdString(emulator.snapshotPath()))
                     .copy(0, 0, kW, kH)
                     .convertToFormat(QImage::Format_RGB32);
        if (screen == view)
            break;
    }
    EXPECT_EQ(screen, view);
}

} // namespace
