#pragma once

#include "clock.h"

// Pauses on the window's thread while the window goes on painting: the
// handlers' pauses must not freeze the progress bars or the screen.
class PaintingClock : public Clock {
public:
    void pause(std::chrono::microseconds duration) override;
};
