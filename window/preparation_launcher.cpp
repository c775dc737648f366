/*
 * Runs the preparation program as a child process, waits for it in a nested event loop and reads
 * its answer from standard output: a line of choices if asked for, then the saved file's name.
 * RememberingPreparer wraps this with a map from picture to choices; its copies share that map
 * through the shared pointer.
 */
#include "preparation_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>

QString preparationProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("preparar-imagem"));
}

namespace {

// The program's first line with --print-choices starts so.
const QByteArray kChoicesStart = QByteArrayLiteral("fit=");

} // namespace

QString runPreparation(const QString &program, const QString &path, QWidget *over, QString *choices)
{
    QProcess process;
    process.setProgram(program);
    QStringList arguments{QStringLiteral("--print-saved")};
    // windowHandle() is null until the window has a native one; asking for winId() before that
    // would create it.
    if (over && over->window()->windowHandle())
        arguments << QStringLiteral("--over") << QString::number(over->window()->winId());
    if (choices) {
        arguments << QStringLiteral("--print-choices");
        if (!choices->isEmpty())
            arguments << QStringLiteral("--choices") << *choices;
    }
    // "--" keeps a file whose name starts with a dash a file.
    arguments << QStringLiteral("--") << path;
    process.setArguments(arguments);
    // Error output goes to this program's own, so only standard output is left to parse.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start never emits finished, and the loop would wait forever. After a
    // crash finished still comes, so other errors are left to it.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    const bool wasEnabled = over && over->isEnabled();
    if (over)
        over->setEnabled(false);
    process.start();
    // The failure may already be reported inside start(), when quit() has no running loop to end;
    // entering the loop then would hang.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    if (over)
        over->setEnabled(wasEnabled);

    if (process.error() == QProcess::FailedToStart) {
        QMessageBox box(over);
        box.setObjectName(QStringLiteral("message"));
        box.setText(QStringLiteral("Não foi possível abrir a janela \"Preparar imagem\" (%1).")
                        .arg(QDir::toNativeSeparators(program)));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // "fit=x\n/a/b.png\n" splits into three pieces, the last one empty, which is why the search
    // from the end skips empty lines.
    QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // The choices come first; a saved file's name is absolute, never like them.
    if (choices && !lines.isEmpty() && lines.first().startsWith(kChoicesStart))
        *choices = QString::fromUtf8(lines.takeFirst());
    // The last line is the saved file's name, as the program's bytes.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->isEmpty())
            return QFile::decodeName(*line);
    return {};
}

QString RememberingPreparer::operator()(const QString &path, QWidget *over)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    QString choices = m_choices->value(key);
    const QString saved = runPreparation(m_program, path, over, &choices);
    // A failed run leaves choices as they went in, so the earlier entry survives.
    if (!choices.isEmpty())
        m_choices->insert(key, choices);
    return saved;
}
