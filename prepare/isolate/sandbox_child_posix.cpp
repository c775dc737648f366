/*
 * Starts the decoding child with posix_spawn, the picture as its standard input and a pipe as its
 * standard output, and watches it until it ends. An Input is opened, described and switched to
 * waiting reads before runChild passes it on, because the child shares the open file and its
 * flags. runChild collects the pipe's bytes while it checks both clocks, then reaps the child and
 * sorts its end into a Run. The functions after it are the child's half: they read the input,
 * write the result and leave.
 */
#include "sandbox_child.h"

#include "sandbox_wire.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace decode_child {

namespace {

int descriptorOf(const Input &input)
{
    return input.handle() == Input::kStandardInput ? STDIN_FILENO : int(input.handle());
}

} // namespace

Input::~Input()
{
    if (m_file != kStandardInput)
        ::close(int(m_file));
}

int Input::open(const QString &path)
{
    // O_CLOEXEC keeps this descriptor out of the child, which gets the copy runChild makes on
    // standard input. O_NOCTTY stops a terminal opened by name from becoming the controlling one.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // After a failure m_file still says kStandardInput, so the object must not be used as the file
    // that was asked for.
    if (fd < 0)
        return errno;
    m_file = fd;
    return 0;
}

int Input::describe(Kind *kind, qint64 *size) const
{
    const int fd = descriptorOf(*this);
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return errno;
    *size = info.st_size;
    // A terminal is a character device too, so it is tested before Device. Pipes and sockets end
    // up as Other.
    if (S_ISREG(info.st_mode))
        *kind = Kind::Regular;
    else if (S_ISDIR(info.st_mode))
        *kind = Kind::Folder;
    else if (S_ISCHR(info.st_mode) && isatty(fd) == 1)
        *kind = Kind::Terminal;
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        *kind = Kind::Device;
    else
        *kind = Kind::Other;
    return 0;
}

void Input::letReadsWait()
{
    if (m_file == kStandardInput)
        return;
    const int fd = int(m_file);
    // The flag belongs to the open file, which the child's copy shares. Left set, a read from a
    // FIFO with no data yet would fail with EAGAIN, and readStandardInput would report Failed.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

Run runChild(const Input &input, const QByteArray &hint, QSize frame, const FitRequest &request,
             const DecodeBudget &budget)
{
    Run run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.status = -errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, descriptorOf(input), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<QByteArray> storage;
    storage.push_back(QByteArrayLiteral("/proc/self/exe"));
    storage.push_back(kFlag);
    storage.push_back(hint);
    storage.push_back(encodeRequest(frame, request));
    storage.push_back(QByteArray::number(budget.cpuSeconds));
    storage.push_back(QByteArray::number(budget.addressSpaceMiB));
    // These pointers lead into storage, which must stay alive and unchanged until posix_spawn
    // returns.
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the read below would never see the end of the pipe.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        // posix_spawn returns the error instead of setting errno; negated, it can't be mistaken
        // for an exit status.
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
    // Without this clock overCpu stays false, and the CPU limit the child sets on itself is what
    // remains.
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
        // With 20 ms left it waits 20 ms, otherwise at most 50, so a silent child still has its
        // clocks checked.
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
        // For a frame of 1920 x 1080, most is 2 * 6,220,816 + 1024 = 12,442,656 bytes plus the
        // four messages.
        if (run.out.size() > most)
            break; // no working child says this much
    }
    if (run.overWall || run.overCpu)
        kill(pid, SIGKILL);
    // Closed before the wait: a child still writing then gets an error or SIGPIPE instead of
    // blocking on a full pipe.
    close(pipeFds[0]);
    if (run.out.startsWith(kInputRead)) {
        run.inputRead = true;
        run.out.remove(0, 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
        run.signalName = QString::fromLocal8Bit(strsignal(run.signal));
        // SIGXCPU comes from the CPU limits the child sets; SIGKILL from the kill above or the
        // hard limit.
        run.endedByLimit = run.signal == SIGXCPU || run.signal == SIGKILL;
    }
    return run;
}

// A pipe says nothing of its size, a file may grow. Read straight into one
// buffer reserved for the most it may hold, which costs only the pages
// written: no copy as it grows.
InputRead readStandardInput(qint64 most, QByteArray *bytes, int *error)
{
    const int fd = STDIN_FILENO;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > most)
        return InputRead::TooLarge;
    bytes->reserve(qsizetype(most) + 1);
    for (;;) {
        const qsizetype had = bytes->size();
        // One byte past most tells a full input from one too long. With most = 10, an input of 10
        // bytes leaves room for 1, reads 0 and is Whole; one of 11 is TooLarge. Room never reaches
        // 0, which would look like the end.
        const qsizetype room = std::min<qsizetype>(qsizetype(1) << 20, most + 1 - had);
        bytes->resize(had + room);
        const ssize_t n = ::read(fd, bytes->data() + had, std::size_t(room));
        bytes->resize(had + std::max<qsizetype>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return InputRead::Failed;
        }
        if (n == 0)
            break;
        if (bytes->size() > most)
            return InputRead::TooLarge;
    }
    // Unused reservation counts against the address space limit, so it is given back before the
    // decoding.
    bytes->squeeze();
    return InputRead::Whole;
}

bool writeStandardOutput(const char *data, std::size_t size)
{
    const int fd = STDOUT_FILENO;
    while (size > 0) {
        // A pipe may take only part of the bytes, so the loop goes on from where the write
        // stopped.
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

bool leaveTheUsersFolders()
{
    // Must come before confineDecodeChild, whose system call filter doesn't allow chdir.
    return chdir("/") == 0;
}

void endChild(int status)
{
    // Nothing buffered is lost from the result, since writeStandardOutput writes straight to the
    // descriptor.
    _exit(status);
}

} // namespace decode_child
