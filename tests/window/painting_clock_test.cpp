/*
 * Checks against the real clock that a pause lasts at least the time asked for, even below a
 * millisecond, and that Qt's timers fire during it.
 */
#include "painting_clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(PaintingClock, WaitsTheWholePauseWhileTheWindowsEventsRun)
{
    const std::chrono::microseconds pauses[] = {500us, 1ms, 40ms};
    for (std::chrono::microseconds pause : pauses) {
        SCOPED_TRACE(pause.count());
        QObject context;
        bool ran = false;
        // Fires only when events are processed, so a pause that merely slept would leave ran
        // false.
        QTimer::singleShot(0, &context, [&ran] { ran = true; });
        PaintingClock clock;
        const auto start = std::chrono::steady_clock::now();
        clock.pause(pause);
        EXPECT_GE(std::chrono::steady_clock::now() - start, pause);
        EXPECT_TRUE(ran);
    }
}

TEST(PaintingClock, ATimerDueWithinALongPauseFiresDuringIt)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(10ms, &context, [&fired] { fired = true; });
    PaintingClock().pause(200ms);
    EXPECT_TRUE(fired);
}

} // namespace
