// preparar-imagem: the preparation window as a program of its own, for the
// desktop and for the main window's file dialog. No port, no device.
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "qt_translations.h"
#include "sandbox.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

struct Options {
    QString file;
    bool printSaved = false; // the file dialog waits for the saved file's name
    WId over = 0;            // the dialog's window, to stay on top of it
};

// --help and --version on the terminal, without a window; nullopt goes on.
std::optional<int> answerOnTheTerminal(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Uso: preparar-imagem [ARQUIVO]\n"
                       "\n"
                       "Abre a janela \"Preparar imagem\", que faz de qualquer imagem (PNG, JPEG,\n"
                       "BMP, GIF, WebP, TIFF, SVG) um PNG de 342 x 134 com até 256 cores que o\n"
                       "display mostra exatamente como gravado. Não usa porta serial.\n"
                       "\n"
                       "  -h, --help     Mostra esta ajuda e sai.\n"
                       "      --version  Mostra a versão e sai.\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("preparar-imagem " PREPARAR_IMAGEM_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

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
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are decoded in this same program started again, before Qt is
    // set up: a fresh process with one thread (sandbox.h).
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    if (const auto done = answerOnTheTerminal(argc, argv))
        return *done;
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
    if (options.printSaved) {
        QObject::connect(&window, &PrepareWindow::saved, &window, [&window](const QString &path) {
            std::fputs(QFile::encodeName(path).append('\n').constData(), stdout);
            std::fflush(stdout);
            window.close();
        });
    }
    if (!options.file.isEmpty())
        window.openFile(options.file);
    if (options.over != 0) {
        window.winId(); // makes the native window, to give it its parent
        if (QWindow *over = QWindow::fromWinId(options.over))
            window.windowHandle()->setTransientParent(over);
        window.setWindowModality(Qt::ApplicationModal);
    }
    // As large as it likes, within the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.resize(window.sizeHint().boundedTo(screen->availableSize() * 0.95));
    window.show();
    // The dialog's window, held as a foreign window, would keep the program
    // running after this one closes: closing this one ends it.
    QObject::connect(window.windowHandle(), &QWindow::visibleChanged, &app, [](bool visible) {
        if (!visible)
            QCoreApplication::quit();
    });
    // Started from the file dialog or a menu, it is what the operator works
    // in next: the keyboard goes to it.
    window.activateWindow();
    return app.exec();
}
