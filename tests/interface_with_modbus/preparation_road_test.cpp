// The road of any picture, in real windows on an X server: "..." -> a photo,
// an SVG logo or a PNG of too many colours
// -> "Preparar…" -> the program preparar-imagem, driven by the keyboard
// ("Salvar", then the save dialog's suggested name) -> "Abrir" -> "Carregar
// Imagem" -> "Enviar Imagem" to the display emulator, whose screen then shows
// what the saved file shows. Run by under_xvfb.sh.
#include "application.h"
#include "controls.h"
#include "emulator_process.h"
#include "file_preview_pane.h"
#include "image_facts.h"
#include "preparation_launcher.h"
#include "screen_render.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string_view>

namespace {

using namespace std::chrono_literals;

// How long the operator's keys wait for the window to save and close: far
// more than a loaded machine under the sanitizers takes.
constexpr int kOperatorSeconds = 200;

// Ends this process's children named NAME (by their parent's id, never by
// name alone): the window the operator's keys could not finish.
void endChildren(const char *name)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.fileName().toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces, so split after its ')'.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray comm = line.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (comm == name && rest.size() > 1 && rest[1] == self.toLatin1())
            ::kill(pid_t(pid), SIGTERM);
    }
}

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            image.setPixel(x, y,
                           qRgb(int(255 * u), int(200 * v) + 20,
                                int(128 + 120 * std::sin(12 * u * v + 3 * u))));
        }
    return image;
}

bool writeLogo(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("<svg xmlns='http://www.w3.org/2000/svg' width='800' height='800'>"
                      "<rect width='800' height='800' fill='#f4f0e0'/>"
                      "<circle cx='400' cy='330' r='250' fill='#c03020'/>"
                      "<path d='M250 330 L400 130 L550 330 Z' fill='#203080'/></svg>") > 0;
}

// The pictures an operator brings: a phone photo, an SVG logo, and a PNG of
// the right size whose colours the device would merge.
struct Road {
    const char *name;
    const char *file;
    bool (*write)(const QString &path);
    const char *saved;
};

class PreparationRoad : public ::testing::TestWithParam<Road> {};

TEST_P(PreparationRoad, ThePictureReachesTheDeviceAsThePreparationWindowSavedIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under tools' Xvfb wrapper";
    QTemporaryDir dir;
    const QString picture = dir.filePath(QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(GetParam().write(picture));
    const QString saved = dir.filePath(QString::fromUtf8(GetParam().saved));

    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty()) << emulator.log();

    Application app{{}};
    app.window().setPreparer([](const QString &path, QWidget *over) {
        return runPreparation(QStringLiteral(PREPARAR_IMAGEM_PATH), path, over);
    });
    app.window().setPreviewProgram(QStringLiteral(PREPARAR_IMAGEM_PATH));
    app.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    const auto find = [&app](Control key) {
        return app.window().findChild<QWidget *>(QString::fromUtf8(keyOf(key)));
    };
    auto *ports = qobject_cast<QComboBox *>(find(Control::PortSelector));
    ports->lineEdit()->setText(QString::fromStdString(port));
    QTest::mouseClick(qobject_cast<QPushButton *>(find(Control::Connect)), Qt::LeftButton);

    // The operator in the file dialog: highlights the photo, presses
    // "Preparar…", and once the dialog is back presses "Abrir".
    QStringList highlighted;
    QStringList messages;
    // With ROAD_SCREENSHOTS=FOLDER the dialog is also saved as the operator
    // sees it, with the photo and then the saved file highlighted
    // (tools/screenshot-road.sh).
    const QString shots = qEnvironmentVariable("ROAD_SCREENSHOTS");
    const auto shoot = [&shots](QWidget *dialog, const char *name) {
        if (!shots.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
        }
    };
    bool prepared = false;
    QProcess operatorKeys;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages.append(box->text());
            box->accept();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isEnabled())
            return;
        if (prepared) {
            highlighted = dialog->selectedFiles();
            if (std::string_view(GetParam().name) == "photo")
                shoot(dialog, "file-dialog-saved.png");
            static_cast<QDialog *>(dialog)->accept();
            return;
        }
        auto *files = dialog->findChild<QFileSystemModel *>();
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        dialog->setDirectory(dir.path());
        if (!files || !list || !files->index(picture).isValid())
            return; // the folder is still being read
        list->setCurrentIndex(files->index(picture));
        auto *prepare = dialog->findChild<QPushButton *>(QStringLiteral("file_preview_prepare"));
        ASSERT_TRUE(prepare && prepare->isVisible());
        if (std::string_view(GetParam().name) == "photo" && !shots.isEmpty()) {
            // The picture with the quick view of what "Preparar…" gives; the
            // watch comes back while it waits and must pass.
            auto *pane = dialog->findChild<FilePreviewPane *>();
            ASSERT_NE(pane, nullptr);
            static bool waiting = false;
            if (waiting)
                return;
            waiting = true;
            QSignalSpy ready(pane, &FilePreviewPane::preparedViewReady);
            if (pane->preparedView().isNull())
                ready.wait(30000);
            waiting = false;
            EXPECT_FALSE(pane->preparedView().isNull());
            shoot(dialog, "file-dialog-photo.png");
        }
        prepared = true;
        operatorKeys.setProcessChannelMode(QProcess::ForwardedChannels);
        // An operator who gave up closes the window, so that a stalled
        // road fails here, with the steps the keys took, and not at the
        // suite's time limit.
        QObject::connect(&operatorKeys, &QProcess::finished, [](int code) {
            if (code != 0)
                endChildren("preparar-imagem");
        });
        operatorKeys.start(QStringLiteral("python3"),
                           {QStringLiteral(SAVE_PREPARED_PY), QString::number(kOperatorSeconds)});
        prepare->click(); // returns once preparar-imagem has ended
    });
    watch.start(50);
    QTest::mouseClick(qobject_cast<QPushButton *>(find(Control::ChooseFile)), Qt::LeftButton);
    watch.stop();
    if (operatorKeys.state() != QProcess::NotRunning)
        operatorKeys.waitForFinished(kOperatorSeconds * 1000);
    EXPECT_EQ(operatorKeys.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(operatorKeys.exitCode(), 0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(highlighted.join(QLatin1Char('\n')).toStdString(), saved.toStdString());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(qobject_cast<QLineEdit *>(find(Control::FileField))->text(), saved);

    const ImageFacts facts = readImageFacts(saved.toStdString());
    ASSERT_EQ(facts.kind, ImageFacts::Kind::Accepted);
    EXPECT_FALSE(facts.changedOnDevice());
    QTest::mouseClick(qobject_cast<QPushButton *>(find(Control::LoadImage)), Qt::LeftButton);
    ASSERT_TRUE(emulator.waitForLog("command image-mode=", 10s)) << emulator.log();
    EXPECT_EQ(app.program().imgc(), facts.transfer);
    QTest::mouseClick(qobject_cast<QPushButton *>(find(Control::SendImage)), Qt::LeftButton);
    ASSERT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();

    const QImage expected =
        renderScreen(facts.transfer, "", "").convertToFormat(QImage::Format_RGB32);
    QImage shown;
    for (int tries = 0; tries < 200 && shown != expected; ++tries) {
        QTest::qWait(50);
        shown = QImage(QString::fromStdString(emulator.snapshotPath()))
                    .convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    , PreparationRoad,
    ::testing::Values(Road{"photo", "foto do celular.jpg",
                           [](const QString &path) {
                               return photo(2000, 1500).save(path, "JPEG", 90);
                           },
                           "foto_do_celular-342x134.png"},
                      Road{"svg_logo", "logo.svg", writeLogo, "logo-342x134.png"},
                      Road{"many_colours", "tela.png",
                           [](const QString &path) { return photo(342, 134).save(path, "PNG"); },
                           "tela-342x134.png"}),
    [](const ::testing::TestParamInfo<Road> &info) { return std::string(info.param.name); });

} // namespace
