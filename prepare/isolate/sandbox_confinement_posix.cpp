#include "sandbox_confinement.h"

#include "sandbox_child.h"
#include "sandbox_wire.h"

#include <QFile>
#include <QLibraryInfo>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space for its shadow, so a
// sanitized child runs without the address space limit.
#if defined(__SANITIZE_ADDRESS__)
#define SANDBOX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANDBOX_ASAN 1
#endif
#endif

namespace decode_child {

namespace {

#ifdef LANDLOCK_CREATE_RULESET_VERSION
long landlockAbi()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

// What the decoders and Qt read once the child is confined: image plugins
// and the libraries they load, fonts and fontconfig's configuration and
// caches, locale data, the process's own /proc entry and the processor
// count; nothing of the user's.
std::vector<QByteArray> readableFolders()
{
    std::vector<QByteArray> folders = {"/usr/lib",
                                       "/usr/lib64",
                                       "/lib",
                                       "/lib64",
                                       "/usr/local/lib",
                                       "/etc/ld.so.cache",
                                       "/usr/share/fonts",
                                       "/usr/local/share/fonts",
                                       "/usr/share/fontconfig",
                                       "/etc/fonts",
                                       "/var/cache/fontconfig",
                                       "/usr/share/locale",
                                       "/usr/share/i18n",
                                       "/usr/share/X11/locale",
                                       "/proc/self",
                                       "/sys/devices/system/cpu",
                                       "/dev/null",
                                       "/dev/urandom"};
    folders.push_back(QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
    for (const QByteArray &path : qgetenv("QT_PLUGIN_PATH").split(':'))
        if (path.startsWith('/'))
            folders.push_back(path);
    return folders;
}

void allowReading(int ruleset, const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        landlock_path_beneath_attr rule{};
        rule.parent_fd = fd;
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (S_ISDIR(info.st_mode))
            rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    }
    ::close(fd);
}
#endif

// Landlock (where the kernel has it): files are read only in the folders of
// readableFolders, none may be written, made or removed, and with ABI 4 no
// TCP port bound or connected. Without it the seccomp filter alone keeps
// writes and sockets out, and the child can read what the user can: the SVG
// reader follows no reference outside the file either way.
void restrictWithLandlock()
{
#ifdef LANDLOCK_CREATE_RULESET_VERSION
    const long abi = landlockAbi();
    if (abi < 1)
        return;
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
                             LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                             LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                             LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                             LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                             LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
    if (abi >= 2)
        attr.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
    if (abi >= 3)
        attr.handled_access_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
#ifdef LANDLOCK_ACCESS_NET_BIND_TCP
    if (abi >= 4)
        attr.handled_access_net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
#endif
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0)
        return;
    for (const QByteArray &folder : readableFolders())
        allowReading(ruleset, folder);
    syscall(SYS_landlock_restrict_self, ruleset, 0);
    close(ruleset);
#endif
}

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#endif

// A seccomp filter (Linux, Documentation/userspace-api/seccomp_filter.rst)
// that lets through what a decoder does once its file is in memory (read,
// map memory, threads of its own, read-only opens for libraries it loads
// late) and answers everything else with EPERM: no socket, no exec, no
// fork, no file opened for writing, writes only to the result pipe and to
// stderr.
bool installSeccompFilter(int resultFd)
{
#if defined(__x86_64__) || defined(__aarch64__)
    std::vector<sock_filter> f;
    const auto stmt = [&f](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    const auto jump = [&f](std::uint16_t code, std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
        f.push_back(BPF_JUMP(code, k, jt, jf));
    };
    const std::uint32_t allow = SECCOMP_RET_ALLOW;
    const auto deny = [](int error) { return SECCOMP_RET_ERRNO | std::uint32_t(error); };
    const std::uint32_t nrAt = offsetof(seccomp_data, nr);
    const auto argAt = [](int i) { return std::uint32_t(offsetof(seccomp_data, args) + 8 * i); };

    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    stmt(BPF_LD | BPF_W | BPF_ABS, nrAt);
#if defined(__x86_64__)
    jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1); // the x32 calls
    stmt(BPF_RET | BPF_K, deny(EPERM));
#endif

    const int allowed[] = {
        SYS_read,
        SYS_pread64,
        SYS_readv,
        SYS_lseek,
        SYS_fstat,
        SYS_newfstatat,
        SYS_statx,
        SYS_close,
        SYS_mmap,
        SYS_munmap,
        SYS_mremap,
        SYS_mprotect,
        SYS_madvise,
        SYS_brk,
        SYS_futex,
        SYS_exit,
        SYS_exit_group,
        SYS_rt_sigreturn,
        SYS_rt_sigprocmask,
        SYS_rt_sigaction,
        SYS_sigaltstack,
        SYS_getpid,
        SYS_gettid,
        SYS_tgkill,
        SYS_getuid,
        SYS_geteuid,
        SYS_getgid,
        SYS_getegid,
        SYS_clock_gettime,
        SYS_clock_nanosleep,
        SYS_nanosleep,
        SYS_gettimeofday,
        SYS_sched_yield,
        SYS_sched_getaffinity,
        SYS_set_robust_list,
        SYS_set_tid_address,
        SYS_getrandom,
        SYS_prlimit64,
        SYS_getrlimit,
        SYS_fcntl,
        SYS_getdents64,
        SYS_readlinkat,
        SYS_faccessat,
        SYS_uname,
        SYS_getcwd,
        SYS_prctl,
        SYS_membarrier,
        SYS_sysinfo,
        // Qt's conversion threads each make an event dispatcher: a wake-up
        // eventfd or pipe of their own, reaching nothing outside.
        SYS_eventfd2,
        SYS_pipe2,
        SYS_ppoll,
#ifdef SYS_rseq
        SYS_rseq,
#endif
#ifdef SYS_faccessat2
        SYS_faccessat2,
#endif
#if defined(__x86_64__)
        SYS_stat,
        SYS_lstat,
        SYS_readlink,
        SYS_access,
        SYS_arch_prctl,
        SYS_poll,
#endif
    };
    for (int nr : allowed) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 1);
        stmt(BPF_RET | BPF_K, allow);
    }

    // openat(dir, name, flags): read-only.
    constexpr std::uint32_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4);
    stmt(BPF_LD | BPF_W | BPF_ABS, argAt(2));
    jump(BPF_JMP | BPF_JSET | BPF_K, writing, 0, 1);
    stmt(BPF_RET | BPF_K, deny(EACCES));
    stmt(BPF_RET | BPF_K, allow);
#if defined(__x86_64__)
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 4); // open(name, flags)
    stmt(BPF_LD | BPF_W | BPF_ABS, argAt(1));
    jump(BPF_JMP | BPF_JSET | BPF_K, writing, 0, 1);
    stmt(BPF_RET | BPF_K, deny(EACCES));
    stmt(BPF_RET | BPF_K, allow);
#endif
    // write and writev: the result pipe and stderr only. AddressSanitizer
    // probes memory by writing it into a pipe of its own, so a sanitized
    // child writes to any descriptor it has (still none opened for writing).
#ifdef SANDBOX_ASAN
    for (const int nr : {int(SYS_write), int(SYS_writev)}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 1);
        stmt(BPF_RET | BPF_K, allow);
    }
#endif
    for (const int nr : {int(SYS_write), int(SYS_writev)}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 5);
        stmt(BPF_LD | BPF_W | BPF_ABS, argAt(0));
        jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(resultFd), 2, 0);
        jump(BPF_JMP | BPF_JEQ | BPF_K, STDERR_FILENO, 1, 0);
        stmt(BPF_RET | BPF_K, deny(EBADF));
        stmt(BPF_RET | BPF_K, allow);
    }
    // clone: threads only, never a new process.
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4);
    stmt(BPF_LD | BPF_W | BPF_ABS, argAt(0));
    jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0);
    stmt(BPF_RET | BPF_K, deny(EPERM));
    stmt(BPF_RET | BPF_K, allow);
    // clone3 hides its flags in memory; the C library falls back to clone.
    jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1);
    stmt(BPF_RET | BPF_K, deny(ENOSYS));

    stmt(BPF_RET | BPF_K, deny(EPERM));

    const sock_fprog program{std::uint16_t(f.size()), f.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
#else
    (void)resultFd;
    return false;
#endif
}

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value{soft, hard};
    setrlimit(resource, &value);
}

} // namespace

void limitDecodeChild(const DecodeBudget &budget)
{
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_CPU, rlim_t(budget.cpuSeconds), rlim_t(budget.cpuSeconds) + 1);
#ifndef SANDBOX_ASAN
    const rlim_t space = rlim_t(budget.addressSpaceMiB) << 20;
    limit(RLIMIT_AS, space, space);
#endif
    std::set_new_handler([] { _exit(kOutOfMemoryStatus); });
}

bool limitCpuFromHere(int milliseconds)
{
    // RLIMIT_CPU counts whole seconds; a timer on the process's CPU clock
    // ends it with the same signal, to the millisecond.
#ifdef SANDBOX_ASAN
    milliseconds *= 4; // the sanitizers slow the fit, which the limit includes
#endif
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
        return false;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timer_t timer{};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0)
        return false;
    const long long end = used.tv_sec * 1'000'000'000LL + used.tv_nsec + milliseconds * 1'000'000LL;
    itimerspec when{};
    when.it_value.tv_sec = time_t(end / 1'000'000'000LL);
    when.it_value.tv_nsec = long(end % 1'000'000'000LL);
    return timer_settime(timer, TIMER_ABSTIME, &when, nullptr) == 0;
}

} // namespace decode_child

using namespace decode_child;

bool confineDecodeChild(const DecodeBudget &budget)
{
    limitDecodeChild(budget);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    restrictWithLandlock();
    if (!installSeccompFilter(STDOUT_FILENO))
        return false;
    return writeStandardOutput(&kInputRead, 1);
}

bool landlockAvailable()
{
#ifdef LANDLOCK_CREATE_RULESET_VERSION
    return landlockAbi() >= 1;
#else
    return false;
#endif
}
