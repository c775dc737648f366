#include "prepare_handover.h"
#include "wide_text.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <windows.h>

// Windows has no exec: the helper runs as a child on the same console and
// standard handles, and displayctl ends with its exit code once it ends.
// Its arguments are taken again from the UTF-16 command line, since main's
// argv holds them in the ANSI code page, where a name can lose letters.

namespace {

// The helper's name without ".exe", as the callers spell programs.
std::wstring program(const std::string &path)
{
    std::wstring name = wideOf(path);
    const std::size_t dot = name.find_last_of(L".\\/");
    if (dot == std::wstring::npos || name[dot] != L'.')
        name += L".exe";
    return name;
}

// One argument quoted as CommandLineToArgvW and the C runtime read it back.
void appendQuoted(std::wstring *line, const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += argument;
        return;
    }
    *line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    line->append(backslashes * 2, L'\\');
    *line += L'"';
}

} // namespace

bool isExecutableFile(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(program(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int runInstead(const std::string &file, char **arguments)
{
    int count = 0;
    wchar_t **given = CommandLineToArgvW(GetCommandLineW(), &count);
    if (given == nullptr)
        return ENOMEM;
    std::wstring line;
    appendQuoted(&line, wideOf(arguments[0]));
    // displayctl prepare ARGUMENT...: the helper gets the arguments after "prepare".
    for (int i = 2; i < count; ++i) {
        line += L' ';
        appendQuoted(&line, given[i]);
    }
    LocalFree(given);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program(file).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &child))
        return GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
    CloseHandle(child.hThread);
    // Ctrl-C reaches the helper on the same console; this side waits for its end.
    SetConsoleCtrlHandler(nullptr, TRUE);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    std::exit(static_cast<int>(status));
}
