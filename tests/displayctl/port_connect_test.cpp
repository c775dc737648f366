/*
 * Runs connectPort against scripted port checks and a fake clock, and portOpenError against real
 * paths, a pseudo-terminal and a held lock. In the scripted tests a helper feeds the check results
 * in order, counts checks and open attempts, and keeps the final message, so retries are asserted
 * without waiting. Together the cases fix three outcomes of a check: give up at once, refuse as
 * busy at once, or try again after a second.
 */
#include "port_check.h"
#include "port_connect.h"
#include "port_lock.h"

#include "fakes.h"
#include "pty_pair.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

// Counters, message and recorded pauses accumulate, so each case needs a fresh Outcome.
struct Outcome {
    bool connected = false;
    int checks = 0;
    int attempts = 0;
    std::string message;
    FakeClock clock;
};

// checkResults: what each check returns in turn (the last one repeats);
// opensAt: the attempt that succeeds (0: none).
void connect(Outcome &run, std::vector<int> checkResults, int opensAt)
{
    run.connected = connectPort(
        "/dev/ttyX",
        [&](PortFailure *failure) {
            // Counted before the comparison, so the first call is attempt 1 and an opensAt of 0
            // never matches.
            ++run.attempts;
            *failure = {PortProblem::Refused, EBUSY, "Device or resource busy"};
            return run.attempts == opensAt;
        },
        [&](const std::string &path) {
            EXPECT_EQ(path, "/dev/ttyX");
            // With {EIO, EIO, 0} the checks read indexes 0, 1, 2 and then stay at 2. The list must
            // hold at least one value, or size() - 1 wraps around.
            const std::size_t i = std::min<std::size_t>(run.checks++, checkResults.size() - 1);
            return checkResults[i];
        },
        run.clock, &run.message);
}

TEST(ConnectPort, ErrorsThatWaitingCannotMendFailAtOnceWithTheSystemsReason)
{
    struct Case {
        int error;
        bool dialoutHint;
    };
    const Case cases[] = {
        {ENOENT, false}, {EISDIR, false}, {ENOTTY, false}, {EACCES, true}, {EPERM, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        Outcome run;
        // Opening would succeed at the first attempt, so only the check's error can cause the
        // failure.
        connect(run, {c.error}, 1);
        EXPECT_FALSE(run.connected);
        EXPECT_EQ(run.checks, 1);
        EXPECT_EQ(run.attempts, 0) << "the port is not tried";
        EXPECT_TRUE(run.clock.pauses.empty()) << "no retry pause";
        // rfind from position 0 matches only at the start of the message.
        EXPECT_EQ(run.message.rfind("Não foi possível conectar a porta /dev/ttyX: ", 0), 0u)
            << run.message;
        EXPECT_NE(run.message.find(std::strerror(c.error)), std::string::npos) << run.message;
        EXPECT_EQ(run.message.find("dialout") != std::string::npos, c.dialoutHint) << run.message;
    }
}

TEST(ConnectPort, OtherErrorsGetFourAttemptsASecondApart)
{
    struct Case {
        const char *name;
        std::vector<int> checks;
        int opensAt;
        bool connected;
        int attempts;
        int pauses;
    };
    // attempts counts calls to the opener, not rounds: a check that keeps failing with EIO takes
    // four rounds and three pauses but never opens. The opener's own EBUSY is retried to the
    // fourth attempt, whereas EBUSY from a check ends the run.
    const Case cases[] = {
        {"failing until the end", {EIO}, 0, false, 0, 3},
        {"opens, then the port refuses", {0}, 0, false, 4, 3},
        {"opens at the second attempt", {0}, 2, true, 2, 1},
        {"failing, then free", {EIO, EIO, 0}, 1, true, 1, 2},
        {"failing, then gone", {EIO, ENOENT}, 0, false, 0, 1},
        {"failing, then busy", {EIO, EBUSY}, 0, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run;
        connect(run, c.checks, c.opensAt);
        EXPECT_EQ(run.connected, c.connected);
        EXPECT_EQ(run.attempts, c.attempts);
        EXPECT_EQ(run.clock.pauses, std::vector<std::chrono::microseconds>(c.pauses, 1s));
        if (!c.connected) {
            EXPECT_EQ(run.message.rfind("Não foi possível conectar a porta /dev/ttyX: ", 0), 0u)
                << run.message;
        }
    }
    Outcome failing;
    connect(failing, {EIO}, 0);
    EXPECT_NE(failing.message.find(std::strerror(EIO)), std::string::npos) << failing.message;
    EXPECT_NE(failing.message.find("4 tentativas"), std::string::npos) << failing.message;
}

// A holder may keep the port for minutes: waiting a few seconds would only
// delay the same answer, so a port in use is refused at once, in plain words.
TEST(ConnectPort, APortInUseIsRefusedAtOnceAsBusy)
{
    for (const int error : {EBUSY, EWOULDBLOCK}) {
        SCOPED_TRACE(std::strerror(error));
        Outcome run;
        connect(run, {error}, 1);
        EXPECT_FALSE(run.connected);
        EXPECT_EQ(run.attempts, 0);
        EXPECT_TRUE(run.clock.pauses.empty());
        // Compared whole, so neither the system's error text nor a count of attempts may follow.
        EXPECT_EQ(run.message, "Não foi possível conectar a porta /dev/ttyX: a porta está em uso "
                               "por outro programa");
    }
}

TEST(PortOpenError, TellsWhyAPathIsNoPort)
{
    const TempDir scratch("displayctl");
    const std::filesystem::path dir = scratch.path();
    const std::string regular = (dir / "regular").string();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is checked.
    std::ofstream(regular) << "not a tty";
    PtyPair pty;
    struct Case {
        std::string path;
        int error;
    };
    // /dev/null is a character device but no terminal, so looking at the file type alone would not
    // give ENOTTY.
    const Case cases[] = {
        {(dir / "missing").string(), ENOENT},
        {dir.string(), EISDIR},
        {regular, ENOTTY},
        {"/dev/null", ENOTTY},
        {pty.programEnd(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(portOpenError(c.path), c.error);
        // For the usable port, && stops before isPermanentOpenError is asked about 0.
        EXPECT_EQ(c.error != 0 && isPermanentOpenError(portOpenError(c.path)), c.error != 0);
    }
    {
        // The inner scope releases the lock before the final check, which would otherwise still
        // see EBUSY.
        PortLock holder;
        ASSERT_EQ(holder.acquire(pty.programEnd(), nullptr), PortLock::Outcome::Held);
        EXPECT_EQ(portOpenError(pty.programEnd()), EBUSY) << "another holder has it";
    }
    EXPECT_EQ(portOpenError(pty.programEnd()), 0) << "the check itself holds nothing";
    // Busy does not count as permanent although connectPort stops at it too, so the two rules must
    // stay separate.
    EXPECT_FALSE(isPermanentOpenError(EBUSY));
    EXPECT_FALSE(isPermanentOpenError(EIO));
}

} // namespace
