#pragma once

#include "ui.h"

#include <span>

// One change of a control: enable, disable or relabel it.
struct ControlChange {
    enum Kind { Enable, Disable, Label };
    Control control;
    Kind kind;
    const char *label = nullptr;
};

// The control side of the three states; the channels and the Connected flag
// are handled by the program next to them.
extern const std::span<const ControlChange> kConnectedControls;
extern const std::span<const ControlChange> kDisconnectedControls;
extern const std::span<const ControlChange> kLinkLostControls;

void applyControls(Ui &ui, std::span<const ControlChange> changes);
