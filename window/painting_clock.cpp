#include "painting_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

// Often enough for the screen to look alive, rare enough to cost nothing.
constexpr std::chrono::milliseconds kSlice{5};
// A sleep can end this much late; the last stretch is waited out awake so
// that the upload's many half-millisecond pauses stay close to their length.
constexpr std::chrono::microseconds kWakeEarly{100};

void waitUntil(Steady::time_point deadline)
{
    std::this_thread::sleep_until(deadline - kWakeEarly);
    while (Steady::now() < deadline)
        std::this_thread::yield();
}

} // namespace

void PaintingClock::pause(std::chrono::microseconds duration)
{
    const Steady::time_point deadline = Steady::now() + duration;
    // At least one round of events even for the shortest pause.
    do {
        QCoreApplication::processEvents();
        const Steady::time_point now = Steady::now();
        if (now >= deadline)
            break;
        if (deadline - now <= kSlice)
            waitUntil(deadline);
        else
            std::this_thread::sleep_until(now + kSlice);
    } while (Steady::now() < deadline);
}
