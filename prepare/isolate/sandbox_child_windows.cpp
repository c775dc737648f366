#include "sandbox_child.h"

#include "sandbox_wire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The child on Windows: the same program started again with kFlag, its
// standard input the picture's handle and its standard output a pipe, and
// no other handle of ours (PROC_THREAD_ATTRIBUTE_HANDLE_LIST). It starts
// suspended inside a Job Object that allows one process (it can start no
// other), its budget's CPU time and its memory, and takes it down with the
// job; limitDecodeChild adds the same limits from the inside.

namespace decode_child {

namespace {

HANDLE handleOf(const Input &input)
{
    return input.handle() == Input::kStandardInput ? GetStdHandle(STD_INPUT_HANDLE)
                                                   : reinterpret_cast<HANDLE>(input.handle());
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

std::wstring ownProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (got == 0)
            return {};
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The arguments are plain ASCII (the flag, numbers, the request and the
// hint's format name); quoted all the same, as the C runtime reads them.
void appendQuoted(std::wstring *line, const QByteArray &argument)
{
    *line += L" \"";
    for (const char c : argument) {
        if (c == '"' || c == '\\')
            *line += L'\\';
        *line += wchar_t(static_cast<unsigned char>(c));
    }
    *line += L'"';
}

// The user and kernel time of the process so far, in seconds.
double cpuSeconds(HANDLE process)
{
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME &time) {
        return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return double(ticks(kernel) + ticks(user)) / 1e7;
}

HANDLE makeJob(const DecodeBudget &budget)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_PROCESS_TIME |
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
        JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        LONGLONG(budget.cpuSeconds) * 10'000'000;
    limits.ProcessMemoryLimit = SIZE_T(budget.addressSpaceMiB) << 20;
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                             JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                             JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

Input::~Input()
{
    if (m_file != kStandardInput)
        CloseHandle(reinterpret_cast<HANDLE>(m_file));
}

int Input::open(const QString &path)
{
    // Backup semantics open a folder too, so that describe can call it one.
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return errnoOf(GetLastError());
    m_file = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

int Input::describe(Kind *kind, qint64 *size) const
{
    const HANDLE file = handleOf(*this);
    *size = 0;
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file, &info))
            return errnoOf(GetLastError());
        *size = qint64((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        *kind =
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::Regular;
        return 0;
    }
    case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        *kind = GetConsoleMode(file, &mode) ? Kind::Terminal : Kind::Device;
        return 0;
    }
    case FILE_TYPE_UNKNOWN:
        if (GetLastError() != NO_ERROR)
            return errnoOf(GetLastError());
        *kind = Kind::Other;
        return 0;
    default:
        *kind = Kind::Other;
        return 0;
    }
}

// Opening never waits on Windows, and reads wait as they are.
void Input::letReadsWait() {}

Run runChild(const Input &input, const QByteArray &hint, QSize frame, const FitRequest &request,
             const DecodeBudget &budget)
{
    Run run;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 16)) {
        run.status = -errnoOf(GetLastError());
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE standardInput = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handleOf(input), GetCurrentProcess(), &standardInput,
                         0, TRUE, DUPLICATE_SAME_ACCESS)) {
        run.status = -errnoOf(GetLastError());
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return run;
    }

    std::wstring line = L"\"" + ownProgram() + L"\"";
    appendQuoted(&line, kFlag);
    appendQuoted(&line, hint);
    appendQuoted(&line, encodeRequest(frame, request));
    appendQuoted(&line, QByteArray::number(budget.cpuSeconds));
    appendQuoted(&line, QByteArray::number(budget.addressSpaceMiB));

    // Only these two handles reach the child.
    HANDLE inherited[] = {standardInput, writeEnd};
    SIZE_T attributesSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
    std::vector<char> attributes(attributesSize);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &attributesSize);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standardInput;
    startup.StartupInfo.hStdOutput = writeEnd;
    startup.StartupInfo.hStdError = nullptr;
    startup.lpAttributeList = list;

    HANDLE job = makeJob(budget);
    PROCESS_INFORMATION child{};
    const bool started =
        job != nullptr &&
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &child);
    const DWORD startError = started ? 0 : GetLastError();
    DeleteProcThreadAttributeList(list);
    CloseHandle(writeEnd);
    CloseHandle(standardInput);
    if (!started) {
        CloseHandle(readEnd);
        if (job != nullptr)
            CloseHandle(job);
        run.status = -errnoOf(startError);
        return run;
    }
    // In the job before it runs a single instruction of its own.
    if (!AssignProcessToJobObject(job, child.hProcess)) {
        run.status = -errnoOf(GetLastError());
        TerminateProcess(child.hProcess, 1);
    } else {
        ResumeThread(child.hThread);
    }
    CloseHandle(child.hThread);

    // Two pictures of the frame, the plan and a message: no working child says more.
    const qsizetype most =
        2 * (16 + qsizetype(frame.width()) * frame.height() * 3) + 4 * kMaxMessageBytes + 1024;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(budget.wallSeconds);
    char chunk[65536];
    while (run.status == -1) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.overWall = true;
            break;
        }
        // The job counts user time only; kernel time is counted here.
        if (cpuSeconds(child.hProcess) >= double(budget.cpuSeconds)) {
            run.overCpu = true;
            break;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            break; // the child closed its end: it ended
        if (available == 0) {
            WaitForSingleObject(child.hProcess, 50);
            continue;
        }
        DWORD n = 0;
        if (!ReadFile(readEnd, chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr) ||
            n == 0)
            break;
        run.out.append(chunk, qsizetype(n));
        if (run.out.size() > most)
            break; // no working child says this much
    }
    if (run.overWall || run.overCpu || run.out.size() > most)
        TerminateJobObject(job, 1);
    CloseHandle(readEnd);
    if (run.out.startsWith(kInputRead)) {
        run.inputRead = true;
        run.out.remove(0, 1);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(job);
    if (run.status < -1)
        return run;
    // ERROR_NOT_ENOUGH_QUOTA: the job's CPU time ran out. An exception code
    // (0xC0000005 and the like) is Windows' counterpart of a fatal signal.
    if (status == ERROR_NOT_ENOUGH_QUOTA) {
        run.endedByLimit = true;
        run.status = int(status);
    } else if (status >= 0xC0000000u) {
        run.signal = int(status & 0xFFFF);
        run.signalName = QStringLiteral("0x%1").arg(status, 8, 16, QLatin1Char('0'));
    } else {
        run.status = int(status);
    }
    return run;
}

InputRead readStandardInput(qint64 most, QByteArray *bytes, int *error)
{
    const HANDLE file = GetStdHandle(STD_INPUT_HANDLE);
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > most)
        return InputRead::TooLarge;
    bytes->reserve(qsizetype(most) + 1);
    for (;;) {
        const qsizetype had = bytes->size();
        const qsizetype room = std::min<qsizetype>(qsizetype(1) << 20, most + 1 - had);
        bytes->resize(had + room);
        DWORD n = 0;
        const bool read = ReadFile(file, bytes->data() + had, DWORD(room), &n, nullptr) != 0;
        bytes->resize(had + qsizetype(n));
        if (!read && GetLastError() == ERROR_BROKEN_PIPE)
            break; // a pipe's writer is gone: its end
        if (!read) {
            *error = errnoOf(GetLastError());
            return InputRead::Failed;
        }
        if (n == 0)
            break;
        if (bytes->size() > most)
            return InputRead::TooLarge;
    }
    bytes->squeeze();
    return InputRead::Whole;
}

bool writeStandardOutput(const char *data, std::size_t size)
{
    const HANDLE file = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD n = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(file, data, chunk, &n, nullptr) || n == 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool leaveTheUsersFolders()
{
    // The system folder's drive root: nothing of the user's there.
    wchar_t folder[MAX_PATH] = {};
    const UINT got = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (got < 3 || got >= MAX_PATH)
        return false;
    folder[3] = L'\0';
    return SetCurrentDirectoryW(folder) != 0;
}

void endChild(int status)
{
    TerminateProcess(GetCurrentProcess(), UINT(status));
    std::_Exit(status);
}

} // namespace decode_child
