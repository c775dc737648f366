#include "prepare_handover.h"

#include "displayctl_texts.h"

#include "output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char kHelperName[] = "displayctl-prepare";

// Installed, the helper lives in libexec (PREPARE_HELPER_FROM_BINDIR is the
// path there from the folder of displayctl); in the build tree, beside it.
QString helperPath()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {here.filePath(QStringLiteral(PREPARE_HELPER_FROM_BINDIR)),
                                     here.filePath(QLatin1String(kHelperName))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

} // namespace

int handOverToPrepare(char **argv)
{
    const QString path = helperPath();
    if (path.isEmpty())
        return fail(
            i18n::format(i18n::tr(texts::kPrepareHelperMissing), kHelperName,
                         QFile::encodeName(QCoreApplication::applicationDirPath()).constData()));
    const std::string file = QFile::encodeName(path).toStdString();
    std::vector<char *> arguments{const_cast<char *>(kHelperName)};
    for (char **argument = argv + 2; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execv(file.c_str(), arguments.data());
    return fail("prepare: " + file + ": " + systemReason(errno));
}
