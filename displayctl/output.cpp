#include "output.h"

#include <cstdio>
#include <cstring>
#include <sstream>

void writeError(const std::string &text)
{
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
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

std::string systemReason(int error)
{
    return std::strerror(error);
}
