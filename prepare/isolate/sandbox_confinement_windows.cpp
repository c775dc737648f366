#include "sandbox_confinement.h"

#include "sandbox_child.h"

#include "sandbox_wire.h"

#include <cstdlib>
#include <new>
#include <windows.h>

// The job the parent put the child in holds the limits (one process, CPU
// time, memory, no desktop or clipboard). The child adds a job of its own
// with the same limits (jobs nest since Windows 8), so that it is confined
// even when started by hand, and ends with kOutOfMemoryStatus when an
// allocation fails. Windows has no counterpart of seccomp or Landlock that a
// process can take on itself: the file system stays as the user's rights
// let it be, which is what a restricted token or a low integrity level would
// change, at the price of starting the child from a token of its own.

namespace decode_child {

void limitDecodeChild(const DecodeBudget &budget)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_PROCESS_TIME |
            JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        limits.BasicLimitInformation.ActiveProcessLimit = 1;
        limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
            LONGLONG(budget.cpuSeconds) * 10'000'000;
        limits.ProcessMemoryLimit = SIZE_T(budget.addressSpaceMiB) << 20;
        // The handle stays open for the child's life: the job lives with it.
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits) ||
            !AssignProcessToJobObject(job, GetCurrentProcess()))
            CloseHandle(job);
    }
    // No error box when the child crashes: it just ends.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::set_new_handler([] { std::_Exit(kOutOfMemoryStatus); });
}

namespace {

// The process's CPU time so far, all its threads together, in 100 ns units.
bool processCpuTime(ULONGLONG &used)
{
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return false;
    const auto ticks = [](const FILETIME &time) {
        return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    used = ticks(kernel) + ticks(user);
    return true;
}

DWORD WINAPI watchCpuTime(void *parameter)
{
    const ULONGLONG end = *static_cast<ULONGLONG *>(parameter);
    delete static_cast<ULONGLONG *>(parameter);
    ULONGLONG used = 0;
    while (processCpuTime(used) && used < end)
        Sleep(20);
    // The parent reads this exit code as the job's CPU time running out.
    TerminateProcess(GetCurrentProcess(), ERROR_NOT_ENOUGH_QUOTA);
    return 0;
}

} // namespace

bool limitCpuFromHere(int milliseconds)
{
    // Windows has no timer on a process's CPU clock, and a job's CPU limit
    // counts from the process's start: a thread watches the clock instead,
    // to within its 20 ms round.
    ULONGLONG used = 0;
    if (!processCpuTime(used))
        return false;
    auto *end = new ULONGLONG(used + ULONGLONG(milliseconds) * 10'000);
    HANDLE watcher = CreateThread(nullptr, 0, watchCpuTime, end, 0, nullptr);
    if (watcher == nullptr) {
        delete end;
        return false;
    }
    CloseHandle(watcher);
    return true;
}

} // namespace decode_child

using namespace decode_child;

// The limits are what Windows confines a process with; the parent's job adds
// one process and no desktop or clipboard.
bool confineDecodeChild(const DecodeBudget &budget)
{
    limitDecodeChild(budget);
    return writeStandardOutput(&kInputRead, 1);
}

// Landlock is Linux's.
bool landlockAvailable()
{
    return false;
}
