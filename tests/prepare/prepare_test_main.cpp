// The tests call preparePicture, which decodes in this same program started
// again as its child. With PREPARE_TEST_CHILD set, the child is a decoder
// gone wrong instead, to show what the confinement and the parent make of it.
#include "sandbox.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string outcome(int result)
{
    return result >= 0 ? "allowed" : std::strerror(errno);
}

// A refusal in the child's own words, as the parent reads it.
int say(const std::string &message)
{
    const QByteArray out =
        childRefusal(refusal(RefusalReason::SystemReason, QString::fromStdString(message)));
    return write(STDOUT_FILENO, out.constData(), std::size_t(out.size())) == out.size() ? 0 : 1;
}

int misbehave(const std::string &what)
{
    if (what == "crash")
        std::raise(SIGSEGV);
    if (what == "spin-threads") {
        // Unconfined, so that no limit of its own stops it: three threads
        // that only the parent's count of their CPU time ends.
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([] {
                volatile unsigned long turns = 0;
                for (;;)
                    turns = turns + 1;
            });
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    DecodeBudget budget;
    budget.cpuSeconds = 1;
    if (!confineDecodeChild(budget))
        return say("not confined");
    if (what == "spin") {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    if (what == "sleep")
        sleep(30);
    // "escape": everything a decoder taken over would try.
    const char *target = std::getenv("PREPARE_TEST_TARGET");
    std::string report = "open=" + outcome(open(target, O_WRONLY | O_CREAT, 0644));
    report += " append=" + outcome(open(target, O_RDWR | O_APPEND));
    report += " socket=" + outcome(socket(AF_INET, SOCK_STREAM, 0));
    report += " unix=" + outcome(socket(AF_UNIX, SOCK_STREAM, 0));
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    report += " fork=" + outcome(pid);
    char *const argv[] = {const_cast<char *>("true"), nullptr};
    report += " exec=" + outcome(execv("/bin/true", argv));
    report += " read=" + outcome(open("/proc/self/status", O_RDONLY));
    if (const char *users = std::getenv("PREPARE_TEST_USERS_FILE"))
        report += " users=" + outcome(open(users, O_RDONLY));
    return say(report);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--decode-child") == 0)
        if (const char *what = std::getenv("PREPARE_TEST_CHILD"))
            _exit(misbehave(what)); // no exit handlers, as the real child
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
