#pragma once

#include "clock.h"
#include "raw_channel.h"

#include <memory>
#include <string>

// Opens the port as the raw channel, with up to four attempts a second apart.
// On success the new channel replaces arduino; after the fourth failure
// arduino is left as it was and the caller tells the operator.
bool serialPortConnect(const std::string &port, std::unique_ptr<RawChannel> &arduino,
                       PortOpener &opener, Clock &clock);
