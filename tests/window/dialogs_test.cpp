/*
 * Exercises the main window's modal message and file dialogs, and the running of the preparation
 * program for a picked file. A modal call holds its test until the dialog closes, so those tests
 * first queue their answer on a zero timer and then make the call. The answer runs inside the
 * dialog's own event loop, stores what it sees in locals captured by reference and closes the
 * dialog; the checks follow once the call has returned. The launcher tests write a small shell
 * script to a temporary folder, run it as the program, and compare what it was given with what
 * came back.
 */
#include "picture_file.h"
#include "preparation_launcher.h"
#include "window_helpers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the answer once the window's modal dialog of that name is up.
template <class Dialog>
void answer(MainWindow &window, const char *name, std::function<void(Dialog *)> act)
{
    // The timer fires only when an event loop runs next, which is the one the modal call starts.
    // By then answer has returned, so act is captured by copy; name stays a bare pointer and must
    // outlive the wait, as a string literal does.
    QTimer::singleShot(0, &window, [&window, name, act] {
        auto *dialog = window.findChild<Dialog *>(QString::fromUtf8(name));
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(QApplication::activeModalWidget(), dialog);
        act(dialog);
        // Keeps a broken test from hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Highlights file in the dialog's list as a click does, once the list has
// read its folder; true when the pane then offers "Preparar…".
bool highlight(QFileDialog *dialog, const QString &file, QPushButton *prepare)
{
    // The folder is read in the background, so the file's index may not be there yet when this
    // returns.
    dialog->setDirectory(QFileInfo(file).absolutePath());
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    auto *files = dialog->findChild<QFileSystemModel *>();
    if (!list || !files)
        return false;
    // Waits at most 100 times 20 ms, about two seconds. qWait keeps events running, which the
    // model needs to take in what was read; a plain sleep would never see the file appear.
    for (int tries = 0; tries < 100 && !files->index(file).isValid(); ++tries)
        QTest::qWait(20);
    // The model's own index fits the view only because no proxy model sits between them.
    list->setCurrentIndex(files->index(file));
    // isVisible also needs every parent to be visible, so the dialog must already be on screen.
    return prepare->isVisible();
}

TEST(Message, ShowsTheTextWithOneOkButtonAndReturnsOnceDismissed)
{
    MainWindow window({});
    window.show();
    QString shownText;
    int buttons = 0;
    // Set after the click, so it stays false if the box never came up and the answer did not run.
    bool dismissed = false;
    answer<QMessageBox>(window, "message", [&](QMessageBox *box) {
        shownText = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
        dismissed = true;
    });
    window.message("Nenhuma porta foi selecionada.");
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(shownText, QStringLiteral("Nenhuma porta foi selecionada."));
    EXPECT_EQ(buttons, 1);
}

// Gives each test a new, shown window and a temporary folder with one file. The file's name has a
// space and accented letters, so a returned path matches only if it comes through the conversion
// to UTF-8 unharmed.
class ChooseImageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("tela ação.png"));
        // An empty file will do, since the dialog tests need only a name that exists. QFile closes
        // it when SetUp ends.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        window.show();
    }
    MainWindow window{{}};
    QTemporaryDir dir;
    QString path;
};

TEST_F(ChooseImageFile, OffersThePngFilterFirstAndAllFilesSecond)
{
    QStringList filters;
    // These start at values the test does not expect, so the checks fail if the answer never runs.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool ownDialog = false;
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        // The tests that highlight files look for the dialog's list and buttons as child widgets,
        // which a native dialog would not offer them.
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->reject();
    });
    window.chooseImageFile();
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Arquivo de imagem (*.png)"),
                           QStringLiteral("Todos os arquivos (*)")}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(ownDialog);
}

TEST_F(ChooseImageFile, ReturnsTheChosenPath)
{
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        dialog->selectFile(path);
        // The call through QDialog is still virtual: QFileDialog's accept runs, with its own check
        // of the selected name.
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
    });
    EXPECT_EQ(window.chooseImageFile(), path.toStdString());
}

TEST_F(ChooseImageFile, ReturnsNothingWhenCancelled)
{
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        // A file is selected first, so the empty result comes from cancelling and not from an
        // empty selection.
        dialog->selectFile(path);
        dialog->reject();
    });
    EXPECT_EQ(window.chooseImageFile(), "");
}

TEST_F(ChooseImageFile, PreparingComesBackWithTheSavedFileHighlightedForAbrir)
{
    const QString photo = dir.filePath(QStringLiteral("foto.jpg"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    // The saved file lies in a folder other than the photo's, so highlighting it means the dialog
    // has to change folder too.
    const QString saved = dir.filePath(QStringLiteral("pronta/foto-342x134.png"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pronta")));
    QString asked;
    QWidget *askedOver = nullptr;
    // Called during the button's click, before click returns. The picture it writes is a grid of 8
    // by 4 blocks: x / 43 runs from 0 to 7 and y / 34 from 0 to 3, which makes 32 colours, with
    // red up to 210 and green up to 180.
    window.setPreparer([&](const QString &file, QWidget *over) {
        asked = file;
        askedOver = over;
        // A prepared picture: few colours, each with a key of its own.
        writePicture(saved.toStdString(), 342, 134,
                     [](int x, int y) { return qRgb(x / 43 * 30, y / 34 * 60, 90); });
        return saved;
    });
    QStringList highlighted;
    QString facts;
    bool offered = false;
    bool offeredAfter = true;
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        auto *prepare = dialog->findChild<QPushButton *>(QStringLiteral("file_preview_prepare"));
        // A failed assertion leaves only this lambda; answer then rejects the dialog, so
        // chooseImageFile still returns.
        ASSERT_NE(prepare, nullptr);
        offered = highlight(dialog, photo, prepare);
        prepare->click();
        // Compared here, while the dialog surely exists. Afterwards the pointer is only tested for
        // null, which stands for any other parent.
        askedOver = askedOver == dialog ? dialog : nullptr;
        highlighted = dialog->selectedFiles();
        facts = dialog->findChild<QLabel *>(QStringLiteral("file_preview_facts"))->text();
        offeredAfter = prepare->isVisible();
        // Nothing is selected by hand between the preparation and this call, so the path returned
        // must be the one the preparation put there.
        static_cast<QDialog *>(dialog)->accept(); // as "Abrir" does
    });
    EXPECT_EQ(window.chooseImageFile(), saved.toStdString());
    EXPECT_TRUE(offered);
    EXPECT_EQ(asked, photo);
    EXPECT_NE(askedOver, nullptr);
    EXPECT_EQ(highlighted, QStringList{saved});
    // The pane describes the saved file, which needs no preparing.
    EXPECT_TRUE(facts.startsWith(QStringLiteral("PNG de 342 x 134"))) << facts.toStdString();
    EXPECT_FALSE(offeredAfter);
}

TEST_F(ChooseImageFile, CancellingThePreparationLeavesTheDialogAsItWas)
{
    const QString photo = dir.filePath(QStringLiteral("foto.jpg"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 240));
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    // An empty name is the preparer's way of saying that nothing was saved.
    window.setPreparer([](const QString &, QWidget *) { return QString(); });
    QStringList highlighted;
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        auto *prepare = dialog->findChild<QPushButton *>(QStringLiteral("file_preview_prepare"));
        ASSERT_TRUE(highlight(dialog, photo, prepare));
        prepare->click();
        highlighted = dialog->selectedFiles();
        dialog->reject();
    });
    EXPECT_EQ(window.chooseImageFile(), "");
    EXPECT_EQ(highlighted, QStringList{photo});
}

// The real launcher with stand-in programs: what it hands over and what it
// takes back.
class PreparationLauncher : public ::testing::Test {
protected:
    // Writes script as an executable shell program and returns its path. The path is the same each
    // time, so a second call replaces the first program. The checks are EXPECT because ASSERT
    // works only in functions that return void.
    QString program(const QByteArray &script)
    {
        const QString path = dir.filePath(QStringLiteral("preparar-imagem"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        // Closed before it is run: the text must be flushed, and Linux refuses to execute a file
        // still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PreparationLauncher, GivesTheFileAndTakesBackTheSavedName)
{
    const QString arguments = dir.filePath(QStringLiteral("arguments"));
    // The script writes its arguments one to a line, then prints a notice ahead of the saved name.
    // The launcher must return the name alone, with its space kept.
    const QString exe = program("printf '%s\\n' \"$@\" > '" + arguments.toUtf8() +
                                "'\necho 'qualquer aviso'\necho '/pasta/foto 1-342x134.png'\n");
    QWidget over;
    over.show();
    EXPECT_EQ(runPreparation(exe, QStringLiteral("-foto 1.jpg"), &over),
              QStringLiteral("/pasta/foto 1-342x134.png"));
    EXPECT_TRUE(over.isEnabled());
    QFile file(arguments);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The last newline leaves an empty string at the end of the split, so the tail is "--", the
    // name and "". Fewer than three parts would make the start of mid negative.
    ASSERT_GE(given.size(), 3);
    EXPECT_EQ(given.first(), QStringLiteral("--print-saved"));
    // A name that starts with a dash stays a name.
    EXPECT_EQ(given.mid(given.size() - 3),
              (QStringList{QStringLiteral("--"), QStringLiteral("-foto 1.jpg"), QString()}));
}

// The choices travel as a line the launcher does not read: given on the
// command line, taken back from the first line out, kept when the program
// gives none (one that saved nothing, or an older one).
TEST_F(PreparationLauncher, HandsTheChoicesOverAndTakesTheNewOnesBack)
{
    const QString arguments = dir.filePath(QStringLiteral("arguments"));
    // Each run truncates the arguments file, so it holds the latest run only.
    const QByteArray keep = "printf '%s\\n' \"$@\" > '" + arguments.toUtf8() + "'\n";
    const QString before =
        QStringLiteral("fit=cover frame=1,2,342,134 background=#000000 dither=1");
    const QString after = QStringLiteral("fit=contain background=#0000ff dither=0");
    struct Case {
        const char *name;
        QByteArray says;
        QString saved;
        QString choices;
    };
    // A single line of output can mean two things: "fit=..." replaces the choices with nothing
    // saved, while "/pasta/..." is the saved name and leaves the choices alone. An empty line
    // changes neither.
    const Case cases[] = {
        {"saved", "echo '" + after.toUtf8() + "'\necho '/pasta/foto-342x134.png'\n",
         QStringLiteral("/pasta/foto-342x134.png"), after},
        {"closed", "echo '" + after.toUtf8() + "'\n", QString(), after},
        {"another file opened", "echo ''\n", QString(), before},
        {"an older program", "echo '/pasta/foto-342x134.png'\n",
         QStringLiteral("/pasta/foto-342x134.png"), before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so choices taken back in one do not reach the next.
        QString choices = before;
        EXPECT_EQ(
            runPreparation(program(keep + c.says), QStringLiteral("foto.jpg"), nullptr, &choices),
            c.saved);
        EXPECT_EQ(choices, c.choices);
        QFile file(arguments);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The choices contain spaces yet must arrive as one argument.
        EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')),
                  (QStringList{QStringLiteral("--print-saved"), QStringLiteral("--print-choices"),
                               QStringLiteral("--choices"), before, QStringLiteral("--"),
                               QStringLiteral("foto.jpg"), QString()}));
    }
}

// While the program runs, each picture starts from what was last chosen for
// it, and another picture from the start.
TEST_F(PreparationLauncher, EachPictureStartsFromWhatWasLastChosenForIt)
{
    // Each run appends its arguments as one line, so the log's lines follow the order of the runs.
    // The script's loop leaves the last argument, the file, in last, and the hash of that name
    // makes each picture's choices differ.
    const QString log = dir.filePath(QStringLiteral("log"));
    // Says choices of its own: the file's name in the frame's place.
    const QString exe = program("echo \"$@\" >> '" + log.toUtf8() +
                                "'\nfor last; do :; done\n"
                                "echo \"fit=contain background=#$(printf %s \"$last\" | "
                                "md5sum | cut -c1-6) dither=1\"\n");
    RememberingPreparer prepare(exe);
    const QString first = dir.filePath(QStringLiteral("a.jpg"));
    const QString second = dir.filePath(QStringLiteral("b.jpg"));
    // The pictures alternate on purpose: a preparer that kept only the latest choices would hand
    // those of b.jpg to the third run, which is for a.jpg.
    for (const QString &path : {first, second, first, second})
        EXPECT_EQ(prepare(path, nullptr), QString());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList runs = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(runs.size(), 4);
    EXPECT_FALSE(runs[0].contains(QStringLiteral("--choices")));
    EXPECT_FALSE(runs[1].contains(QStringLiteral("--choices")));
    // What the first run for a picture said is what the second is given.
    const auto said = [](const QString &path) {
        // Repeats the script's hash on the same path. With sh -c, the first argument after the
        // command text becomes $0, so the path needs no quoting.
        QProcess hash;
        hash.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("printf %s \"$0\" | md5sum | cut -c1-6"), path});
        hash.waitForFinished();
        return QStringLiteral("--choices fit=contain background=#%1 dither=1")
            .arg(QString::fromLatin1(hash.readAllStandardOutput().trimmed()));
    };
    EXPECT_TRUE(runs[2].contains(said(first))) << runs[2].toStdString();
    EXPECT_TRUE(runs[3].contains(said(second))) << runs[3].toStdString();
}

TEST_F(PreparationLauncher, NothingSavedOrAFailedProgramGivesNothing)
{
    // The second script prints a name and then exits with 3: the exit code outweighs the output.
    // The third dies by a signal and has no exit code at all.
    for (const QByteArray &script : {QByteArray("exit 0\n"), QByteArray("echo /x.png; exit 3\n"),
                                     QByteArray("kill -9 $$\n")}) {
        SCOPED_TRACE(script.toStdString());
        EXPECT_EQ(runPreparation(program(script), QStringLiteral("foto.jpg"), nullptr), QString());
    }
}

TEST_F(PreparationLauncher, AMissingProgramIsToldInAMessage)
{
    QWidget over;
    over.show();
    QString text;
    // The message comes once the start has failed, which a process tells later.
    QTimer poll;
    // A repeating timer looks for the box, since a single early look could come before the start
    // has failed. It must be running before the call, which returns only after the box is closed.
    QObject::connect(&poll, &QTimer::timeout, &over, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    poll.start(20);
    EXPECT_EQ(
        runPreparation(dir.filePath(QStringLiteral("falta")), QStringLiteral("foto.jpg"), &over),
        QString());
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Não foi possível abrir a janela \"Preparar imagem\"")))
        << text.toStdString();
    EXPECT_TRUE(over.isEnabled());
}

} // namespace
