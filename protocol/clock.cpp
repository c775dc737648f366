/*
 * Pauses by blocking the calling thread for at least the duration.
 */
#include "clock.h"

#include <thread>

void SleepClock::pause(std::chrono::microseconds duration)
{
    std::this_thread::sleep_for(duration);
}
