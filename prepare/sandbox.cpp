#include "sandbox.h"

#include "source_check.h"
#include "source_reader.h"
#include "svg_reader.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QRegularExpression>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// AddressSanitizer reserves terabytes of address space for its shadow, so a
// sanitized child runs without the address space limit.
#if defined(__SANITIZE_ADDRESS__)
#define SANDBOX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANDBOX_ASAN 1
#endif
#endif

namespace {

const char kChildFlag[] = "--decode-child";
// The child's exit status when an allocation fails.
constexpr int kOutOfMemoryStatus = 3;
constexpr char kPicture = 'P', kRefusal = 'R';
// The child's first byte on its pipe once its input is read.
constexpr char kInputRead = 'I';
// The most a refusal says; anything longer is not from a working child.
constexpr qsizetype kMaxMessageBytes = 4096;

// The request goes to the child as one argument, the result comes back on
// the pipe, both as Qt's data stream; the parent checks every size it is told.
QByteArray encodeRequest(QSize frame, const FitRequest &request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << frame << qint32(request.mode) << qint32(request.gravity) << qint32(request.resample)
        << quint32(request.background.rgb()) << bool(request.crop)
        << request.crop.value_or(QRectF());
    return bytes.toHex();
}

bool decodeRequest(const QByteArray &hex, QSize *frame, FitRequest *request)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QDataStream in(bytes);
    qint32 mode = 0, gravity = 0, resample = 0;
    quint32 rgb = 0;
    bool hasCrop = false;
    QRectF crop;
    in >> *frame >> mode >> gravity >> resample >> rgb >> hasCrop >> crop;
    if (in.status() != QDataStream::Ok || frame->isEmpty() || frame->width() > 4096 ||
        frame->height() > 4096 || mode < qint32(FitMode::Auto) || mode > qint32(FitMode::Stretch) ||
        gravity < qint32(Gravity::Content) || gravity > qint32(Gravity::SouthWest) ||
        resample < qint32(Resample::Stored) || resample > qint32(Resample::Mitchell))
        return false;
    request->mode = FitMode(mode);
    request->gravity = Gravity(gravity);
    request->resample = Resample(resample);
    request->background = QColor::fromRgb(rgb);
    if (hasCrop)
        request->crop = crop;
    return true;
}

void writeImage(QDataStream &out, const RgbImage &image)
{
    out << qint32(image.width) << qint32(image.height)
        << QByteArray::fromRawData(reinterpret_cast<const char *>(image.pixels.data()),
                                   qsizetype(image.pixels.size()));
}

bool readImage(QDataStream &in, QSize frame, bool mayBeEmpty, RgbImage *image)
{
    qint32 width = 0, height = 0;
    QByteArray pixels;
    in >> width >> height >> pixels;
    if (in.status() != QDataStream::Ok)
        return false;
    if (width == 0 && height == 0 && pixels.isEmpty())
        return mayBeEmpty;
    if (width != frame.width() || height != frame.height() ||
        pixels.size() != qsizetype(width) * height * 3)
        return false;
    *image = RgbImage(width, height);
    std::memcpy(image->pixels.data(), pixels.constData(), image->pixels.size());
    return true;
}

QByteArray encodeResult(const FittedSource &result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (result.fitted.pixels.empty())
        return childRefusal(result.error, result.usageError);
    const FitPlan &plan = result.plan;
    out << quint8(kPicture) << qint32(plan.mode) << qint32(plan.resample) << plan.graphic
        << plan.window << plan.target << plan.cutWidth << plan.cutHeight << result.vector
        << result.sourceSize;
    writeImage(out, result.fitted);
    writeImage(out, result.independent);
    return bytes;
}

// False when the child's words are not a result.
bool decodeResult(const QByteArray &bytes, QSize frame, FittedSource *result)
{
    QDataStream in(bytes);
    quint8 tag = 0;
    in >> tag;
    if (tag == quint8(kRefusal)) {
        if (!readRefusal(in, &result->error))
            return false;
        in >> result->usageError;
        return in.status() == QDataStream::Ok && in.atEnd();
    }
    if (tag != quint8(kPicture))
        return false;
    qint32 mode = 0, resample = 0;
    FitPlan &plan = result->plan;
    in >> mode >> resample >> plan.graphic >> plan.window >> plan.target >> plan.cutWidth >>
        plan.cutHeight >> result->vector >> result->sourceSize;
    if (in.status() != QDataStream::Ok || mode < qint32(FitMode::Auto) ||
        mode > qint32(FitMode::Stretch) || resample < qint32(Resample::Stored) ||
        resample > qint32(Resample::Mitchell))
        return false;
    plan.mode = FitMode(mode);
    plan.resample = Resample(resample);
    return readImage(in, frame, false, &result->fitted) &&
           readImage(in, frame, true, &result->independent) && in.atEnd();
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// ---- The child's confinement ----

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

// The budget's limits, in force before the child reads its first byte.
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

Refusal inputTooLarge()
{
    return refusal(RefusalReason::InputTooLarge, kMaxInputBytes >> 20);
}

// The input, counted as it is read: refused past kMaxInputBytes, whatever
// the file says of its size (a pipe says nothing, a file may grow). Read
// straight into one buffer reserved for the most it may hold, which costs
// only the pages written: no copy as it grows.
Refusal readInput(int fd, QByteArray *bytes)
{
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kMaxInputBytes)
        return inputTooLarge();
    bytes->reserve(qsizetype(kMaxInputBytes) + 1);
    for (;;) {
        const qsizetype had = bytes->size();
        const qsizetype room = std::min<qsizetype>(qsizetype(1) << 20, kMaxInputBytes + 1 - had);
        bytes->resize(had + room);
        const ssize_t n = ::read(fd, bytes->data() + had, std::size_t(room));
        bytes->resize(had + std::max<qsizetype>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refusal(RefusalReason::InputUnreadable,
                           QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        if (bytes->size() > kMaxInputBytes)
            return inputTooLarge();
    }
    bytes->squeeze();
    if (bytes->isEmpty())
        return refusal(RefusalReason::InputEmpty);
    return {};
}

int sayRefusal(const Refusal &why)
{
    const QByteArray out = childRefusal(why);
    return writeAll(STDOUT_FILENO, out.constData(), std::size_t(out.size())) ? 0 : 5;
}

int decodeChild(const QByteArray &hint, QSize frame, const FitRequest &request,
                const DecodeBudget &budget)
{
    limitDecodeChild(budget);
    // Read before the confinement: reading is all it is, nothing is parsed.
    QByteArray bytes;
    if (const Refusal why = readInput(STDIN_FILENO, &bytes); !why.isEmpty())
        return sayRefusal(why);
    // A relative name that anything tried would find nothing of the user's.
    if (chdir("/") != 0)
        return 4;
    // Text in an SVG is drawn with Qt's fonts, which need a Gui application;
    // it is made before the confinement, which would forbid what its set-up
    // does, and only for SVG, which alone needs it.
    static int argc = 1;
    static char name[] = "displayctl-prepare";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> gui;
    if (looksLikeSvg(bytes.left(256))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (!confineDecodeChild(budget))
        return 4; // never decode unconfined

    QByteArray out;
    try {
        out = encodeResult(decodeAndFit(bytes, hint, frame, request));
    } catch (const std::bad_alloc &) {
        return kOutOfMemoryStatus; // Qt's containers throw where new would call the handler
    }
    return writeAll(STDOUT_FILENO, out.constData(), std::size_t(out.size())) ? 0 : 5;
}

// ---- The parent's side ----

struct ChildRun {
    QByteArray out;
    int status = -1; // exit status, when it exited
    int signal = 0;  // the signal that ended it, when one did
    bool overWall = false;
    bool overCpu = false;
    bool inputRead = false; // it said so before it was confined
};

ChildRun runChild(int input, const QByteArray &hint, QSize frame, const FitRequest &request,
                  const DecodeBudget &budget)
{
    ChildRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.status = -errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<QByteArray> storage;
    storage.push_back(QByteArrayLiteral("/proc/self/exe"));
    storage.push_back(kChildFlag);
    storage.push_back(hint);
    storage.push_back(encodeRequest(frame, request));
    storage.push_back(QByteArray::number(budget.cpuSeconds));
    storage.push_back(QByteArray::number(budget.addressSpaceMiB));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        run.status = -spawned;
        return run;
    }

    // Two pictures of the frame, the plan and a message: no working child says more.
    const qsizetype most =
        2 * (16 + qsizetype(frame.width()) * frame.height() * 3) + 4 * kMaxMessageBytes + 1024;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(budget.wallSeconds);
    // The child's CPU time, all its threads together, as the scheduler counts
    // it. RLIMIT_CPU is checked against the ticks a thread was running at,
    // and a busy machine loses ticks: on a loaded one the child ran 10 s of
    // CPU under a 5 s limit. So the parent also looks every 50 ms.
    clockid_t childCpu{};
    const bool cpuKnown = clock_getcpuclockid(pid, &childCpu) == 0;
    const auto overCpu = [&] {
        timespec used{};
        return cpuKnown && clock_gettime(childCpu, &used) == 0 && used.tv_sec >= budget.cpuSeconds;
    };
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.overWall = true;
            break;
        }
        if (overCpu()) {
            run.overCpu = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::min<qint64>(left.count(), 50)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.out.append(chunk, qsizetype(n));
        if (run.out.size() > most)
            break; // no working child says this much
    }
    if (run.overWall || run.overCpu)
        kill(pid, SIGKILL);
    close(pipeFds[0]);
    if (run.out.startsWith(kInputRead)) {
        run.inputRead = true;
        run.out.remove(0, 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

} // namespace

QByteArray childRefusal(const Refusal &why, bool usageError)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(kRefusal);
    writeRefusal(out, why);
    out << usageError;
    return bytes;
}

bool confineDecodeChild(const DecodeBudget &budget)
{
    limitDecodeChild(budget);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    restrictWithLandlock();
    if (!installSeccompFilter(STDOUT_FILENO))
        return false;
    return writeAll(STDOUT_FILENO, &kInputRead, 1);
}

bool landlockAvailable()
{
#ifdef LANDLOCK_CREATE_RULESET_VERSION
    return landlockAbi() >= 1;
#else
    return false;
#endif
}

FittedSource decodeAndFit(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                          const FitRequest &request)
{
    if (Refusal why = sourceCheckFailure(bytes); !why.isEmpty()) {
        FittedSource refused;
        refused.error = std::move(why);
        return refused;
    }
    return fitSourceBytes(bytes, formatHint, frame, request);
}

FittedSource readAndFitIsolated(const QString &path, QSize frame, const FitRequest &request,
                                const DecodeBudget &budget)
{
    const auto refused = [&path](Refusal why, bool usage = false) {
        FittedSource result;
        result.error = about(path, std::move(why));
        result.usageError = usage;
        return result;
    };
    const bool standardInput = path == QStringLiteral("-");
    int input = STDIN_FILENO;
    QString hint = QStringLiteral("-");
    if (!standardInput) {
        const QFileInfo info(path);
        if (const RefusalReason why = pathRefusal(info); why != RefusalReason::None)
            return refused(refusal(why));
        // Without waiting: a FIFO's open waits for a writer.
        input = ::open(QFile::encodeName(path).constData(),
                       O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (input < 0)
            return refused(
                refusal(RefusalReason::SystemReason, QString::fromLocal8Bit(std::strerror(errno))));
        static const QRegularExpression plainSuffix(QStringLiteral("^[a-z0-9]{1,8}$"));
        if (const QString suffix = info.suffix().toLower(); plainSuffix.match(suffix).hasMatch())
            hint = suffix;
    }
    struct stat kind {};
    Refusal wrong;
    if (fstat(input, &kind) != 0)
        wrong = refusal(RefusalReason::SystemReason, QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISDIR(kind.st_mode))
        wrong = refusal(RefusalReason::IsAFolder);
    else if (standardInput && isatty(input) == 1)
        wrong = refusal(RefusalReason::InputTerminal);
    else if (S_ISCHR(kind.st_mode) || S_ISBLK(kind.st_mode) ||
             (!standardInput && !S_ISREG(kind.st_mode)))
        // A device, or a named pipe or socket, may never end: a picture is a
        // file, or comes down standard input's pipe.
        wrong = refusal(RefusalReason::NotRegularFile);
    else if (S_ISREG(kind.st_mode) && kind.st_size == 0)
        wrong = refusal(standardInput ? RefusalReason::InputEmpty : RefusalReason::EmptyFile);
    else if (S_ISREG(kind.st_mode) && kind.st_size > kMaxInputBytes)
        wrong = inputTooLarge();
    if (!wrong.isEmpty()) {
        if (!standardInput)
            ::close(input);
        return refused(wrong);
    }
    if (!standardInput)
        fcntl(input, F_SETFL, fcntl(input, F_GETFL) & ~O_NONBLOCK);
    const ChildRun run = runChild(input, hint.toLatin1(), frame, request, budget);
    if (!standardInput)
        ::close(input);

    if (run.status < 0 && run.signal == 0)
        return refused(refusal(RefusalReason::ReaderNotStarted,
                               QString::fromLocal8Bit(std::strerror(-run.status))));
    if (run.overWall && !run.inputRead)
        return refused(refusal(RefusalReason::InputDidNotEnd, budget.wallSeconds));
    if (run.overWall || run.overCpu || run.signal == SIGXCPU || run.signal == SIGKILL ||
        run.status == kOutOfMemoryStatus)
        return refused(refusal(RefusalReason::OverBudget));
    if (run.signal != 0)
        return refused(refusal(RefusalReason::ReaderSignal, run.signal,
                               QString::fromLocal8Bit(strsignal(run.signal))));
    FittedSource result;
    if (run.status == 0 && decodeResult(run.out, frame, &result)) {
        if (!result.error.isEmpty())
            return refused(result.error, result.usageError);
        return result;
    }
    return refused(refusal(RefusalReason::ReaderExit, run.status));
}

std::optional<int> runDecodeChildIfAsked(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], kChildFlag) != 0)
        return std::nullopt;
    // HINT REQUEST CPU-SECONDS ADDRESS-SPACE-MIB
    if (argc != 6)
        return 2;
    QSize frame;
    FitRequest request;
    DecodeBudget budget;
    budget.cpuSeconds = atoi(argv[4]);
    budget.addressSpaceMiB = atoll(argv[5]);
    if (!decodeRequest(argv[3], &frame, &request) || budget.cpuSeconds <= 0 ||
        budget.addressSpaceMiB <= 0)
        return 2;
    const QByteArray hint = argv[2] == QByteArrayView("-") ? QByteArray() : QByteArray(argv[2]);
    // Straight out, without the exit handlers: the confinement forbids what
    // some of them do (LeakSanitizer's check stops the process with ptrace).
    _exit(decodeChild(hint, frame, request, budget));
}
