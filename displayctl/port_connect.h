#pragma once

#include "clock.h"
#include "port_lock.h"

#include <functional>
#include <string>

// One try at opening the port; false with *failure when it failed.
using OpenAttempt = std::function<bool(PortFailure *failure)>;
// The system's reason why a path can't be opened as a port, 0 if none.
using PortCheck = std::function<int(const std::string &path)>;

// Opens a port as a script expects: an error that waiting can't mend and a
// port that another holder has are reported at once, any other error gets
// four attempts a second apart. *message then names the port, says why, and
// for a refused permission how to get it.
bool connectPort(const std::string &port, const OpenAttempt &attempt, const PortCheck &check,
                 Clock &clock, std::string *message);
