#include "preparation_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>

QString preparationProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("preparar-imagem"));
}

QString runPreparation(const QString &program, const QString &path, QWidget *over)
{
    QProcess process;
    process.setProgram(program);
    QStringList arguments{QStringLiteral("--print-saved")};
    if (over && over->window()->windowHandle())
        arguments << QStringLiteral("--over") << QString::number(over->window()->winId());
    // "--" keeps a file whose name starts with a dash a file.
    arguments << QStringLiteral("--") << path;
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    const bool wasEnabled = over && over->isEnabled();
    if (over)
        over->setEnabled(false);
    process.start();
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
    // The last line is the saved file's name, as the program's bytes.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->isEmpty())
            return QFile::decodeName(*line);
    return {};
}
