/*
 * Checks that Qt's own dialogs speak Portuguese once installQtTranslations has loaded the
 * catalogue, and stay English when it loads none. The table test passes a locale and a folder; the
 * later tests rely on the system locale, which main() fixes before anything can read it. Each test
 * keeps its translator in a local owner, installs it before building a dialog and compares the
 * texts found there. Dialogs that block in exec() are read and closed by timer callbacks set up
 * beforehand through whenShown.
 */
#include "prepare_dialogs.h"
#include "qt_translations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace {

// The box is built anew and never shown, so its button takes its text from the translators
// installed at the time of the call.
QString cancelText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

QString fileDialogOpenText()
{
    QFileDialog dialog;
    // Only the dialog Qt draws itself has child widgets that findChild can reach; a native one
    // would offer no button box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // A missing button gives an empty text, which fails the caller's comparison instead of
    // crashing on a null pointer.
    if (buttons == nullptr || buttons->button(QDialogButtonBox::Open) == nullptr)
        return {};
    return buttons->button(QDialogButtonBox::Open)->text();
}

QString qtTranslations()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// Qt's Brazilian Portuguese catalogue, as Debian's qt6-translations-l10n installs it.
bool haveQtPortuguese()
{
    return QFileInfo::exists(qtTranslations() + QStringLiteral("/qtbase_pt_BR.qm"));
}

struct Case {
    const char *name;
    const char *locale;
    bool emptyDirectory; // an empty folder stands for a machine without the catalogue
    // Whether installQtTranslations should return a translator rather than null.
    bool installed;
    const char *cancel;
    const char *open;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures instead
// of its raw bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class QtTranslationsTest : public testing::TestWithParam<Case> {};

TEST_P(QtTranslationsTest, StandardButtonsSpeakTheLocaleOrStayEnglish)
{
    // A machine without the catalogue fails here with the cause, rather than later with English
    // texts that look like a broken loader.
    ASSERT_TRUE(haveQtPortuguese()) << "qt6-translations-l10n is missing from the set-up";
    const Case &c = GetParam();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The owner must live until the texts are read: destroying a QTranslator takes it out of the
    // application, which also lets the next case start in English.
    std::unique_ptr<QTranslator> translator(
        installQtTranslations(QLocale(QString::fromLatin1(c.locale)),
                              c.emptyDirectory ? empty.path() : qtTranslations()));
    // The two English outcomes with the real folder still expect null, so a catalogue's presence
    // alone must not lead to an installed translator.
    EXPECT_EQ(translator != nullptr, c.installed);
    EXPECT_EQ(cancelText(), QString::fromUtf8(c.cancel));
    EXPECT_EQ(fileDialogOpenText(), QString::fromUtf8(c.open));
}

// The last argument names each test after its case, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, QtTranslationsTest,
    testing::Values(Case{"Portuguese", "pt_BR", false, true, "Cancelar", "&Abrir"},
                    Case{"PortugueseWithoutCatalogue", "pt_BR", true, false, "Cancel", "&Open"},
                    Case{"English", "en_US", false, false, "Cancel", "&Open"},
                    Case{"NoLanguage", "C", false, false, "Cancel", "&Open"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// main() starts the tests with LANG=pt_BR.UTF-8, as a Brazilian desktop starts the program.
TEST(QtTranslationsSystemLocale, FollowsTheDesktopsLanguage)
{
    ASSERT_TRUE(haveQtPortuguese()) << "qt6-translations-l10n is missing from the set-up";
    // Checks the precondition set up in main(), so that a wrong environment is not mistaken for a
    // failed translation.
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("pt_BR"));
    std::unique_ptr<QTranslator> translator(installQtTranslations());
    EXPECT_NE(translator, nullptr);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancelar"));
    EXPECT_EQ(fileDialogOpenText(), QStringLiteral("&Abrir"));
}

// Calls act with the modal dialog of type T once the event loop that a
// dialog's exec() runs shows it. Gives up after about five seconds, so a
// dialog that never comes fails the test instead of hanging it.
template <typename T> void whenShown(std::function<void(T *)> act, int triesLeft = 500)
{
    // Returns at once; the look happens inside the event loop of the exec() that the test calls
    // next. The lambda holds its own copy of act, but whatever act captured by reference must
    // still be alive when it runs.
    QTimer::singleShot(10, [act, triesLeft] {
        // The cast gives null both when no modal widget is up and when it is of another type.
        // While waiting for a question on top of a file dialog, the file dialog therefore counts
        // as "not yet".
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (triesLeft > 0)
            whenShown<T>(act, triesLeft - 1);
        else
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
    });
}

QString buttonText(QDialogButtonBox *buttons, QDialogButtonBox::StandardButton which)
{
    if (buttons == nullptr || buttons->button(which) == nullptr)
        return QStringLiteral("(no button)");
    return buttons->button(which)->text();
}

QString labelText(QWidget *dialog, const char *name)
{
    // The names passed in are the object names Qt gives the labels inside its own file dialog.
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("(no label)");
}

// preparar-imagem's "Salvar imagem preparada", with the catalogue loaded as
// its main() loads it: the dialog's own words and buttons, then the question
// a file that is there already asks, answered "no", which keeps the dialog
// open and, cancelled, chooses nothing.
TEST(QtTranslationsSystemLocale, PreparationSaveDialogAndItsReplaceQuestionSpeakPortuguese)
{
    ASSERT_TRUE(haveQtPortuguese()) << "qt6-translations-l10n is missing from the set-up";
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("pt_BR"));
    std::unique_ptr<QTranslator> translator(installQtTranslations());
    ASSERT_NE(translator, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("logo.png"));
    {
        // An empty file is enough to make saving ask about replacing it; the inner scope closes it
        // before the dialog opens.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Filled by the callbacks while saveFileName blocks, and read only after it has returned.
    std::map<std::string, QString> seen;
    whenShown<QFileDialog>([&seen](QFileDialog *dialog) {
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        seen["save button"] = buttonText(buttons, QDialogButtonBox::Save);
        seen["cancel button"] = buttonText(buttons, QDialogButtonBox::Cancel);
        seen["look in"] = labelText(dialog, "lookInLabel");
        seen["file name"] = labelText(dialog, "fileNameLabel");
        seen["file type"] = labelText(dialog, "fileTypeLabel");
        // Set up before the accept is queued, because accepting opens the question and blocks
        // there. The queued accept runs only after this callback has returned to the event loop.
        whenShown<QMessageBox>([&seen, dialog](QMessageBox *question) {
            seen["question"] = question->text();
            seen["yes button"] = question->button(QMessageBox::Yes) != nullptr
                                     ? question->button(QMessageBox::Yes)->text()
                                     : QStringLiteral("(no button)");
            seen["no button"] = question->button(QMessageBox::No) != nullptr
                                    ? question->button(QMessageBox::No)->text()
                                    : QStringLiteral("(no button)");
            // Either branch ends the question, so a missing "no" button shows up as a wrong text
            // and not as a test that hangs.
            if (question->button(QMessageBox::No) != nullptr)
                question->button(QMessageBox::No)->click();
            else
                question->reject();
            // Posted to the event loop, since the file dialog is still waiting inside its accept
            // for the question's answer. Naming dialog as the context drops the call if the dialog
            // is gone by then.
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        });
        // The suggested name is the file that is there; "Salvar" asks.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    QtPrepareDialogs dialogs;
    // Blocks until the callbacks have closed the dialog. The empty result shows that the suggested
    // name was not taken in spite of the accept.
    EXPECT_EQ(dialogs.saveFileName(nullptr, existing), QString());

    const std::map<std::string, QString> portuguese = {
        {"save button", QStringLiteral("&Salvar")},
        {"cancel button", QStringLiteral("Cancelar")},
        {"look in", QStringLiteral("Procurar em:")},
        {"file name", QStringLiteral("&Nome do arquivo:")},
        {"file type", QStringLiteral("Arquivos do tipo:")},
        {"question", QStringLiteral("logo.png já existe.\nDeseja substituí-la?")},
        {"yes button", QStringLiteral("&Sim")},
        {"no button", QStringLiteral("&Não")},
    };
    // A key that no callback filled reads as an empty string, so each missing text fails under its
    // own name.
    for (const auto &[what, text] : portuguese)
        EXPECT_EQ(seen[what].toStdString(), text.toStdString()) << what;
}

// Its "Cor de fundo", the same way: the buttons and the words beside the
// colour fields; cancelled, it chooses nothing.
TEST(QtTranslationsSystemLocale, PreparationColourDialogSpeaksPortuguese)
{
    ASSERT_TRUE(haveQtPortuguese()) << "qt6-translations-l10n is missing from the set-up";
    std::unique_ptr<QTranslator> translator(installQtTranslations());
    ASSERT_NE(translator, nullptr);
    QString cancel;
    QStringList labels;
    whenShown<QColorDialog>([&cancel, &labels](QColorDialog *dialog) {
        cancel = buttonText(dialog->findChild<QDialogButtonBox *>(), QDialogButtonBox::Cancel);
        // Collects the labels without regard to order; the test asks only that three known ones
        // are among them.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        dialog->reject();
    });
    QtPrepareDialogs dialogs;
    // Cancelling must give no value, not the red that was passed in.
    EXPECT_FALSE(dialogs.colour(nullptr, Qt::red).has_value());
    EXPECT_EQ(cancel.toStdString(), "Cancelar");
    for (const QString &portuguese :
         {QStringLiteral("Cores &básicas"), QStringLiteral("Ve&rmelho:"), QStringLiteral("&Tom:")})
        EXPECT_TRUE(labels.contains(portuguese))
            << portuguese.toStdString() << " not in " << labels.join(u'|').toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // The system locale is read from the environment once, when first asked for.
    setenv("LANG", "pt_BR.UTF-8", 1);
    // These take precedence over LANG when the message language is chosen, so one left set by the
    // caller could hide the value above.
    for (const char *overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(overriding);
    // Lets the dialogs run without a display, while a platform chosen by the caller stays in
    // force. It must be set before QApplication reads it.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
