/*
 * Drives a preparation window through the order in which results arrive, a file that cannot be
 * decoded, and saves that must fail. Each test opens a file in a fresh temporary folder, lets the
 * event loop run until the work is done, then compares what the window shows and what lies on
 * disk. The save cases run one body over a table, with a replaced write call standing in for a
 * failing disk.
 */
#include "prepare_window_helpers.h"

#include "preparation.h"
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(PrepareWindow, AChangeShowsAQuickViewBeforeTheRefinedOne)
{
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("foto.jpg"), photo(1600, 1000), "jpeg");
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    int quick = 0, refined = 0;
    // Connected after the first view has settled, so the counters see only what the click below
    // causes.
    QObject::connect(&window.preparation(), &Preparation::viewChanged, &window,
                     [&] { (window.preparation().view().refined ? refined : quick) += 1; });
    key<QCheckBox>(window, "prepare_dither")->click();
    // Not to be saved until the refined view of the new settings is there.
    EXPECT_FALSE(key<QPushButton>(window, "prepare_save")->isEnabled());
    // No events have been processed since the click, so the new settings' work is still pending
    // here.
    EXPECT_TRUE(window.preparation().busy());
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(quick, 1);
    EXPECT_EQ(refined, 1);
    EXPECT_FALSE(window.preparation().settings().dither);
}

TEST(PrepareWindow, ResultsOfSettingsChangedSinceAreDropped)
{
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("foto.png"), photo(800, 500), "png");
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    // Three changes in a row, before any result: only the last one counts.
    for (const char *fit : {"prepare_fit_stretch", "prepare_fit_contain", "prepare_fit_cover"})
        key<QAbstractButton>(window, fit)->click();
    // Recording starts after the clicks, so it holds the views announced while the loop runs. A
    // late result for stretch or contain would add its own mode and fail the check below.
    std::vector<FitMode> shownModes;
    QObject::connect(&window.preparation(), &Preparation::viewChanged, &window,
                     [&] { shownModes.push_back(window.preparation().view().plan.mode); });
    ASSERT_TRUE(settles(window));
    // With nothing recorded, the loop over the modes would pass without checking anything.
    ASSERT_FALSE(shownModes.empty());
    for (const FitMode mode : shownModes)
        EXPECT_EQ(mode, FitMode::Cover);
}

TEST(PrepareWindow, AFileThatIsNoPictureIsSaidAndNothingCanBeSaved)
{
    TempDir dir{"prepare_window"};
    const std::string path = dir.file("notas.jpg");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    window.openFile(QString::fromStdString(path));
    QElapsedTimer timer;
    timer.start();
    // settles() reports an error as a failure, and here the error is the expected outcome, so the
    // test waits for the work to end instead, for 30 seconds at most.
    while (window.preparation().busy() && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(window.preparation().busy());
    const QString status = key<QLabel>(window, "prepare_status")->text();
    EXPECT_TRUE(status.startsWith(QString::fromStdString(path) + QStringLiteral(": ")))
        << status.toStdString();
    EXPECT_FALSE(key<QPushButton>(window, "prepare_save")->isEnabled());
}

// Saving where it must not: a message, and nothing written anywhere.
struct SaveFailure {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *name;
    const char *target;  // in the test's folder; "SOURCE" is the picture itself
    int diskError;       // what the disk answers the first write, 0 for nothing
    const char *message; // part of what the operator reads
};

ssize_t failingWrite(int, const void *, std::size_t);
// A plain function pointer carries no state, so the error code reaches failingWrite() through this
// global. Cases with 0 keep the system's write and never read it.
int g_diskError = 0;
// Fails as the system call does: -1 returned and the reason in errno.
ssize_t failingWrite(int, const void *, std::size_t)
{
    errno = g_diskError;
    return -1;
}

class PrepareWindowSave : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(PrepareWindowSave, SaysWhyAndWritesNothing)
{
    const SaveFailure &c = GetParam();
    TempDir dir{"prepare_window"};
    const std::string path = writeImage(dir.file("foto.png"), photo(800, 500), "png");
    QFile original(QString::fromStdString(path));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    FakeDialogs dialogs;
    PrepareWindow window{dialogs};
    if (c.diskError != 0) {
        g_diskError = c.diskError;
        // Starts from the real calls and replaces write alone, so the other file operations still
        // act on the real folder.
        FileCalls calls = systemFileCalls();
        calls.write = failingWrite;
        window.setFileCalls(calls);
    }
    window.openFile(QString::fromStdString(path));
    ASSERT_TRUE(settles(window));
    // Compared as std::string, since == on two char pointers would compare addresses, not text.
    const std::string target = std::string(c.target) == "SOURCE" ? path : dir.file(c.target);
    dialogs.saveAs = QString::fromStdString(target);
    const auto listing = [&dir] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to make two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after the picture was written, so a target or temporary file left behind by the failed
    // save shows as a difference.
    const std::vector<std::string> filesBefore = listing();
    key<QPushButton>(window, "prepare_save")->click();
    // Stops the test here if no message came, since first() needs a non-empty list.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QString::fromUtf8(c.message)))
        << dialogs.messages.first().toStdString();
    EXPECT_TRUE(dialogs.messages.first().endsWith(QStringLiteral("Nada foi gravado.")));
    EXPECT_EQ(listing(), filesBefore);
    // Opening the file again reads from its start, so the whole content is compared with the bytes
    // kept from before the window opened it.
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

// A full disk and a used-up quota are different errno values but must give the operator the same
// sentence. The last argument names each case after its row, as in
// SaysWhyAndWritesNothing/FullDisk.
INSTANTIATE_TEST_SUITE_P(
    , PrepareWindowSave,
    ::testing::Values(SaveFailure{"OntoTheSource", "SOURCE", 0, "própria imagem de origem"},
                      SaveFailure{"FullDisk", "tela.png", ENOSPC, "Não há espaço livre no disco"},
                      SaveFailure{"FullQuota", "tela.png", EDQUOT, "Não há espaço livre no disco"},
                      SaveFailure{"ReadOnlyDisk", "tela.png", EROFS, "só de leitura"},
                      SaveFailure{"AFolder", "", 0, "é uma pasta"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
