#include "interruption.h"

#include "displayctl_texts.h"

#include <atomic>
#include <csignal>
#include <windows.h>

// Windows asks a console program to stop with console events, delivered on a
// thread of their own: Ctrl-C and Ctrl-Break are taken as SIGINT, the
// console's closing, a log-off or a shutdown as SIGTERM, so that callers and
// messages see the same numbers on every system.

namespace {

std::atomic<int> g_signal{0};

BOOL WINAPI note(DWORD event)
{
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    return TRUE;
}

} // namespace

// The handler is added on top of those before and removed again: nothing to keep.
struct InterruptionGuard::Saved {};

InterruptionGuard::InterruptionGuard() : m_saved(std::make_unique<Saved>())
{
    g_signal = 0;
    SetConsoleCtrlHandler(note, TRUE);
}

InterruptionGuard::~InterruptionGuard()
{
    SetConsoleCtrlHandler(note, FALSE);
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
    default:
        return i18n::tr(texts::kSomeSignal);
    }
}

// A write to a pipe whose reader is gone just fails on Windows.
void outliveTheTraceReader() {}
