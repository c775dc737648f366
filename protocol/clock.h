#pragma once

#include <chrono>

// Every pause of the program goes through here, so tests need not sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void pause(std::chrono::microseconds duration) = 0;
};

// Sleeps the calling thread; for programs without a window to keep painted.
class SleepClock : public Clock {
public:
    void pause(std::chrono::microseconds duration) override;
};
