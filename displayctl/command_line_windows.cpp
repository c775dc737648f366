#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

// Windows keeps the command line in UTF-16; argv holds it in the ANSI code
// page, where a character outside that page (or any, under another page)
// turns into '?'. A name is opened by its UTF-16 too, so the QString is whole.
QStringList programArguments(int argc, char **argv)
{
    int count = 0;
    wchar_t **given = CommandLineToArgvW(GetCommandLineW(), &count);
    if (given == nullptr)
        return argumentsFromBytes(argc, argv);
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments.append(QString::fromWCharArray(given[i]));
    LocalFree(given);
    return arguments;
}
