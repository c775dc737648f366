#include "interruption.h"

#include "displayctl_texts.h"

#include <csignal>
#include <iterator>

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_signal = 0;

void note(int signal)
{
    if (g_signal == 0)
        g_signal = signal;
}

} // namespace

struct InterruptionGuard::Saved {
    struct sigaction actions[std::size(kCaught)];
};

InterruptionGuard::InterruptionGuard() : m_saved(std::make_unique<Saved>())
{
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write waiting for room in the port returns at once
    // (EINTR), and the channel looks at the signal before the next byte.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        sigaction(kCaught[i], &action, &m_saved->actions[i]);
}

InterruptionGuard::~InterruptionGuard()
{
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        sigaction(kCaught[i], &m_saved->actions[i], nullptr);
}

int InterruptionGuard::signal() const
{
    return g_signal;
}

const char *InterruptionGuard::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return i18n::tr(texts::kSomeSignal);
    }
}

void outliveTheTraceReader()
{
    std::signal(SIGPIPE, SIG_IGN);
}
