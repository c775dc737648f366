// Both channels that open the port (the raw one on QSerialPort, the Modbus one
// on libmodbus) against each other on real ptys: a second holder is refused
// at once as busy and leaves the first one's line as it was.
#include "libmodbus_channel.h"
#include "port_lock.h"
#include "pty_pair.h"
#include "qt_raw_channel.h"
#include "serial_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Whichever channel a kind opens; open() is true when one came.
struct Holder {
    // A kind fills one of the two pointers and leaves the other null; both are null when the port
    // was refused.
    std::unique_ptr<RawChannel> raw;
    std::unique_ptr<ModbusChannel> modbus;
    // Tells whether a channel was obtained, not whether it is still open: close() keeps the
    // pointer, so this stays true afterwards.
    bool open() const { return raw != nullptr || modbus != nullptr; }
    void close()
    {
        if (raw)
            raw->close();
        if (modbus)
            modbus->close();
    }
};

// Wraps the two channels, which have different types, in one call, so the tests can loop over
// every pair of holder and newcomer.
struct Kind {
    const char *name;
    std::function<Holder(const std::string &port, PortFailure *failure)> open;
};

const Kind kRaw{"raw", [](const std::string &port, PortFailure *failure) {
                    auto channel = std::make_unique<QtRawChannel>();
                    // A channel object exists even when its open fails, so it is dropped here;
                    // otherwise Holder::open() would count a refusal as success.
                    if (!channel->open(port, failure))
                        channel.reset();
                    return Holder{std::move(channel), nullptr};
                }};
const Kind kModbus{"modbus", [](const std::string &port, PortFailure *failure) {
                       LibmodbusOpener opener;
                       return Holder{nullptr, opener.open(port, failure)};
                   }};
const Kind kKinds[] = {kRaw, kModbus};

// The line's settings and exclusive mode as another descriptor sees them
// (root opens a terminal in exclusive mode too).
struct LineState {
    bool readable = false;
    termios settings{};
    // Stays -1 when the mode could not be read, which matches neither 0 nor 1 in the checks.
    int exclusive = -1;
};

LineState lineState(const std::string &port)
{
    LineState state;
    // O_NOCTTY keeps the port from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting for a carrier. Linux refuses this open on a line in exclusive mode
    // unless the process has CAP_SYS_ADMIN, and then readable stays false.
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return state;
    state.readable = ::tcgetattr(fd, &state.settings) == 0;
    ::ioctl(fd, TIOCGEXCL, &state.exclusive);
    ::close(fd);
    return state;
}

bool sameSettings(const termios &a, const termios &b)
{
    // Compared field by field, because a memcmp over the whole struct could also compare padding.
    // The control characters are a plain array, so memcmp suits them.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Two kinds give four pairs, a channel against its own kind included. Each pair gets a new pty, so
// no setting or lock carries over from the pair before.
TEST(PortHolders, EachPairOfChannelsRefusesTheSecondAsBusyAndLeavesTheLineAlone)
{
    for (const Kind &first : kKinds) {
        for (const Kind &second : kKinds) {
            SCOPED_TRACE(std::string(first.name) + " holds, " + second.name + " asks");
            PtyPair pty;
            PortFailure error;
            Holder holder = first.open(pty.programEnd(), &error);
            ASSERT_TRUE(holder.open()) << error.words;
            // Taken after the holder has set up the line and before the second open, so any
            // difference later is the second open's doing.
            const LineState before = lineState(pty.programEnd());
            ASSERT_TRUE(before.readable);
            EXPECT_EQ(before.exclusive, 1) << "the holder puts the line in exclusive mode";

            PortFailure refusal;
            Holder intruder = second.open(pty.programEnd(), &refusal);
            EXPECT_FALSE(intruder.open());
            EXPECT_EQ(refusal.problem, PortProblem::Busy);
            EXPECT_FALSE(probePort(pty.programEnd())) << "a held port is not listed";
            const LineState after = lineState(pty.programEnd());
            EXPECT_TRUE(sameSettings(before.settings, after.settings))
                << "the refused open set up the holder's line";
            EXPECT_EQ(after.exclusive, 1);

            holder.close();
            EXPECT_EQ(lineState(pty.programEnd()).exclusive, 0)
                << "exclusive mode ends with the holder, though socat keeps the pty open";
            // The kind that was refused now succeeds on the same port, so the refusal came from
            // the holder and left nothing behind that blocks.
            Holder next = second.open(pty.programEnd(), &error);
            EXPECT_TRUE(next.open()) << error.words;
            next.close();
        }
    }
}

TEST(PortHolders, TheRawHoldersLineStillCarriesItsBytesAfterARefusal)
{
    PtyPair pty;
    PtyReader device(pty.deviceEnd());
    PortFailure error;
    Holder holder = kRaw.open(pty.programEnd(), &error);
    ASSERT_TRUE(holder.open()) << error.words;
    // Both kinds are refused before a byte is sent, so the transfer runs on a line that each of
    // them has tried to take.
    for (const Kind &intruder : kKinds)
        EXPECT_FALSE(intruder.open(pty.programEnd(), &error).open()) << intruder.name;
    // 0x0A would arrive changed if a refused open had switched the line back to newline
    // translation, and 0x00 and 0xFF check the ends of the byte range.
    const std::vector<unsigned char> sent = {0x55, 0x0A, 0x00, 0xFF};
    for (unsigned char byte : sent)
        ASSERT_TRUE(holder.raw->writeByte(byte));
    EXPECT_TRUE(holder.raw->drain());
    EXPECT_EQ(device.readAtLeast(sent.size()), sent);
}

// The LCK.. files in the lock folders that QSerialPort uses, whose first
// line (QLockFile's) is pid.
std::vector<std::filesystem::path> lockFilesOf(pid_t pid)
{
    std::vector<std::filesystem::path> found;
    for (const char *folder : {"/var/lock", "/run/lock", "/tmp"}) {
        // With an error code a missing or unreadable folder gives an empty loop instead of an
        // exception.
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator(folder, ignored)) {
            // rfind with position 0 tests only the start of the name, so this means "does not
            // begin with LCK..".
            if (entry.path().filename().string().rfind("LCK..", 0) != 0)
                continue;
            std::ifstream in(entry.path());
            std::string first;
            std::getline(in, first);
            // /var/lock is often a link to /run/lock: each file once.
            const auto file = std::filesystem::canonical(entry.path(), ignored);
            // Compared as whole text, so process 432 does not match a file of process 4321.
            if (first == std::to_string(pid) &&
                std::find(found.begin(), found.end(), file) == found.end())
                found.push_back(file);
        }
    }
    return found;
}

// A holder that dies without closing (kill -9) blocks nobody: the kernel
// drops its flock and exclusive mode with its descriptors, and QSerialPort
// takes over a lock file whose process is gone.
TEST(PortHolders, AHolderKilledWithoutClosingBlocksNobody)
{
    for (const Kind &dead : kKinds) {
        for (const Kind &next : kKinds) {
            SCOPED_TRACE(std::string(dead.name) + " killed, then " + next.name);
            PtyPair pty;
            // The child reports through this pipe once its open has been tried, so the parent does
            // not ask for the port too early.
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                PortFailure error;
                Holder holder = dead.open(pty.programEnd(), &error);
                const char opened = holder.open() ? 'y' : 'n';
                // After reporting, the child sleeps with the port open until it is killed. Should
                // pause() return, _exit ends it without running the parent's destructors or the
                // rest of the tests.
                [[maybe_unused]] const auto n = ::write(ready[1], &opened, 1);
                ::pause();
                ::_exit(0);
            }
            ::close(ready[1]);
            char opened = 0;
            // The parent has closed its own write end, so a child that dies before reporting makes
            // this read return 0 and fail, where it would otherwise block for good.
            ASSERT_EQ(::read(ready[0], &opened, 1), 1);
            ::close(ready[0]);
            EXPECT_EQ(opened, 'y');
            PortFailure error;
            EXPECT_FALSE(next.open(pty.programEnd(), &error).open()) << "held while it lives";
            // Collected while the child lives, since its process id is what identifies the files.
            const auto staleLocks = lockFilesOf(child);
            ::kill(child, SIGKILL);
            // The child must be reaped before the next open: until then it remains as a zombie
            // whose process id still exists, and a lock file naming it would look as if its owner
            // were alive.
            int status = 0;
            ::waitpid(child, &status, 0);
            // The count is checked only for the raw channel, the one built on QSerialPort.
            if (std::string(dead.name) == "raw") {
                EXPECT_EQ(staleLocks.size(), 1u) << "QSerialPort's lock file, left behind";
            }

            Holder holder = next.open(pty.programEnd(), &error);
            EXPECT_TRUE(holder.open()) << error.words;
            holder.close();
            // Cleans up what the killed child left. The next holder may already have taken over
            // and removed the file, and removing a missing path is not an error.
            for (const auto &file : staleLocks)
                std::filesystem::remove(file);
        }
    }
}

TEST(PortLock, APathThatIsNoPortFailsWithTheSystemsReasonNotAsBusy)
{
    PortLock lock;
    PortFailure error;
    EXPECT_EQ(lock.acquire("/nonexistent/port", &error), PortLock::Outcome::Failed);
    EXPECT_EQ(error.problem, PortProblem::Refused);
    // Both the number and the words must be the system's own, so a caller can show why the port
    // failed.
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.words, std::strerror(ENOENT));
    EXPECT_FALSE(lock.held());

    PtyPair pty;
    EXPECT_EQ(lock.acquire(pty.programEnd(), &error), PortLock::Outcome::Held);
    // The second lock belongs to the same process and is refused all the same, so holding is per
    // lock object and not per process.
    PortLock other;
    EXPECT_EQ(other.acquire(pty.programEnd(), &error), PortLock::Outcome::Busy);
    EXPECT_EQ(error.problem, PortProblem::Busy);
    // Moving hands the port over without a gap: the source no longer holds it, and the other lock
    // stays refused until the new owner releases it.
    PortLock moved = std::move(lock);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(other.acquire(pty.programEnd(), &error), PortLock::Outcome::Busy)
        << "a moved lock is still held";
    moved.release();
    EXPECT_EQ(other.acquire(pty.programEnd(), &error), PortLock::Outcome::Held);
}

} // namespace
