/*
 * Checks the installation of Qt's translations by reading the captions Qt gives its own Cancel and
 * Open buttons. Each test keeps the returned translator in a unique_ptr; destroying it also
 * removes it from the application, so one case does not colour the next. The system-locale test
 * depends on main() having set the environment before QApplication exists.
 */
#include "qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

// The box is built anew for each call and not shown, since a standard button takes its caption
// from the translators installed when it is created.
QString cancelText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

QString fileDialogOpenText()
{
    QFileDialog dialog;
    // A native dialog has no Qt button box to find, so the widget version is required here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // An empty result fails the caller's comparison instead of dereferencing null.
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
    bool installed;
    const char *cancel;
    const char *open;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class QtTranslationsTest : public testing::TestWithParam<Case> {};

TEST_P(QtTranslationsTest, StandardButtonsSpeakTheLocaleOrStayEnglish)
{
    ASSERT_TRUE(haveQtPortuguese()) << "qt6-translations-l10n is missing from the set-up";
    const Case &c = GetParam();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    std::unique_ptr<QTranslator> translator(
        installQtTranslations(QLocale(QString::fromLatin1(c.locale)),
                              c.emptyDirectory ? empty.path() : qtTranslations()));
    // A null result is the normal answer when nothing was installed: pt_BR with the empty folder
    // gives null, and the captions stay "Cancel" and "&Open".
    EXPECT_EQ(translator != nullptr, c.installed);
    EXPECT_EQ(cancelText(), QString::fromUtf8(c.cancel));
    EXPECT_EQ(fileDialogOpenText(), QString::fromUtf8(c.open));
}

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
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("pt_BR"));
    std::unique_ptr<QTranslator> translator(installQtTranslations());
    EXPECT_NE(translator, nullptr);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancelar"));
    EXPECT_EQ(fileDialogOpenText(), QStringLiteral("&Abrir"));
}

} // namespace

int main(int argc, char **argv)
{
    // The system locale is read from the environment once, when first asked for.
    setenv("LANG", "pt_BR.UTF-8", 1);
    // These variables take precedence over LANG, so one left over from the caller's shell would
    // override the Portuguese setting.
    for (const char *overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(overriding);
    // The offscreen platform lets the widgets work without a display; a platform chosen by the
    // caller is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
