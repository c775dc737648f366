#include "child_process.h"
#include "emulator_process.h"
#include "file_preview_pane.h"
#include "picture_file.h"
#include "protocol.h"
#include "temp_dir.h"

#include <QImage>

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
         "Mais de 256 cores: o display funde as demais (", true, true},
        {"red and purple",
         writePicture(dir.file("clash.png"), kW, kH,
                      [](int x, int) { return x < 100 ? qRgb(255, 0, 0) : qRgb(170, 0, 255); }),
         "2 cores dividem a chave de cor", true, true},
        {"a logo of another size", writePicture(dir.file("logo.png"), 800, 800),
         "PNG de 800 x 800", false, true},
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

// Without a preparation to hand the file to, the pane offers none.
TEST_F(FilePreview, OffersNoPreparingThatNothingWouldDo)
{
    pane.describe(QString::fromStdString(writePicture(dir.file("photo.png"))));
    EXPECT_FALSE(pane.offersPreparing());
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
