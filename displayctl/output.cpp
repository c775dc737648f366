/*
 * Writes messages to stderr and results to stdout. Failed stdout writes do not stop the program:
 * the first error is kept in a shared variable, and finishStandardOutput reports it once and
 * settles the exit status.
 */
#include "output.h"

#include "displayctl_texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The first failure of a write to stdout; what finishStandardOutput reports.
int g_stdoutError = 0;

void noteStdoutError(int error)
{
    // Zero means no failure, so an error without an errno value is stored as EIO.
    if (g_stdoutError == 0)
        g_stdoutError = error != 0 ? error : EIO;
}

} // namespace

void writeError(const std::string &text)
{
    // Split so that each line of a multi-line message gets the prefix.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        std::fprintf(stderr, "displayctl: %s\n", line.c_str());
    std::fflush(stderr);
}

int fail(const std::string &text)
{
    writeError(text);
    return kExitFailed;
}

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        noteStdoutError(errno);
}

std::string systemReason(int error)
{
    return std::strerror(error);
}

int finishStandardOutput(int status)
{
    if (std::fflush(stdout) != 0)
        noteStdoutError(errno);
    // The stream's error flag outlasts errno, so EIO stands in unless an earlier failure was
    // noted.
    if (std::ferror(stdout) != 0)
        noteStdoutError(EIO);
    // Some file systems report a failed write only when the file is closed.
    if (std::fclose(stdout) != 0)
        noteStdoutError(errno);
    if (g_stdoutError == 0)
        return status;
    writeError(
        i18n::format(i18n::tr(texts::kStandardOutputFailed), systemReason(g_stdoutError).c_str()));
    // A status that already tells of a failure is kept: a usage error stays 2.
    return status == kExitDone ? kExitFailed : status;
}
