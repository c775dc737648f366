// preparar-imagem: the preparation window as a program of its own, for the
// desktop and for the main window's file dialog. No port, no device.
#include "preparation.h"
#include "prepare_choices.h"
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "qt_translations.h"
#include "quick_preview.h"
#include "sandbox.h"
#include "terminal_answer.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// What the main program's file dialog asks besides the file; a program
// started from a menu gets none of it.
struct Options {
    QString file;
    bool printSaved = false;   // the file dialog waits for the saved file's name
    WId over = 0;              // the dialog's window, to stay on top of it
    QString choices;           // the choices made for this file before (prepare_choices.h)
    bool printChoices = false; // the dialog keeps them for the next time
};

// --help and --version on the terminal, without a window.
constexpr const char *kUsage =
    "Uso: preparar-imagem [ARQUIVO]\n"
    "\n"
    "Abre a janela \"Preparar imagem\", que faz de qualquer imagem (PNG, JPEG,\n"
    "BMP, GIF, WebP, TIFF, SVG) um PNG de 342 x 134 com até 256 cores que o\n"
    "display mostra exatamente como gravado. Não usa porta serial.\n"
    "\n"
    "  -h, --help     Mostra esta ajuda e sai.\n"
    "      --version  Mostra a versão e sai.\n";

Options parse(const QStringList &arguments)
{
    Options options;
    bool named = false; // after "--" every argument is a file
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (named || !a.startsWith(QStringLiteral("--"))) {
            if (options.file.isEmpty())
                options.file = a;
        } else if (a == QStringLiteral("--"))
            named = true;
        else if (a == QStringLiteral("--print-saved"))
            options.printSaved = true;
        else if (a == QStringLiteral("--over") && i + 1 < arguments.size())
            options.over = WId(arguments[++i].toULongLong());
        else if (a == QStringLiteral("--choices") && i + 1 < arguments.size())
            options.choices = arguments[++i];
        else if (a == QStringLiteral("--print-choices"))
            options.printChoices = true;
    }
    return options;
}

bool asked(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// --preview FILE: the quick view of FILE with the start settings, as a PNG on
// stdout, for the file dialog's pane; no window. Status 1 when the file is
// no picture this program reads.
int writePreview(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const QString file = parse(QCoreApplication::arguments()).file;
    const QByteArray png = file.isEmpty() ? QByteArray() : quickPreviewPng(file);
    if (png.isEmpty())
        return 1;
    return std::fwrite(png.constData(), 1, std::size_t(png.size()), stdout) ==
                       std::size_t(png.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are decoded in this same program started again, before Qt is
    // set up: a fresh process with one thread (sandbox.h).
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    if (const auto done = answerOnTheTerminal(argc, argv, kUsage,
                                              "preparar-imagem " PREPARAR_IMAGEM_VERSION "\n"))
        return *done;
    if (asked(argc, argv, "--preview"))
        return writePreview(argc, argv);
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.vavuza.preparar_imagem"));
    // As the main window: the window's own texts are Portuguese already; the
    // file and colour dialogs and the standard buttons take the desktop's
    // language, when Qt has it.
    installQtTranslations();
    // A decoder's complaint about a bad file reaches the operator as the
    // window's own message; Qt's remark on the console adds nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const Options options = parse(QCoreApplication::arguments());

    QtPrepareDialogs dialogs;
    PrepareWindow window(dialogs);
    // With --print-choices the first line out is the choices for the file
    // given, empty when the operator went on to another; the saved file's
    // name, if any, follows it, as the last line, as ever.
    bool choicesPrinted = false;
    const auto printChoices = [&] {
        if (!options.printChoices || choicesPrinted)
            return;
        choicesPrinted = true;
        const QString line = window.preparation().path() == options.file
                                 ? choicesText(window.preparation().settings())
                                 : QString();
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    };
    if (options.printSaved) {
        QObject::connect(&window, &PrepareWindow::saved, &window, [&](const QString &path) {
            printChoices();
            std::fputs(QFile::encodeName(path).append('\n').constData(), stdout);
            std::fflush(stdout);
            window.close();
        });
    }
    if (!options.file.isEmpty())
        window.openFile(options.file, parseChoices(options.choices));
    if (options.over != 0) {
        window.winId(); // makes the native window, to give it its parent
        if (QWindow *over = QWindow::fromWinId(options.over))
            window.windowHandle()->setTransientParent(over);
        window.setWindowModality(Qt::ApplicationModal);
    }
    window.showOnScreen();
    // The dialog's window, held as a foreign window, would keep the program
    // running after this one closes: closing this one ends it.
    QObject::connect(window.windowHandle(), &QWindow::visibleChanged, &app, [](bool visible) {
        if (!visible)
            QCoreApplication::quit();
    });
    // Started from the file dialog or a menu, it is what the operator works
    // in next: the keyboard goes to it.
    window.activateWindow();
    const int status = app.exec();
    printChoices();
    return status;
}
