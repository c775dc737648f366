#pragma once

#include "clock.h"
#include "raw_channel.h"

#include <functional>
#include <memory>
#include <string>

using MessageSink = std::function<void(const std::string &text)>;

// Opens the port as the raw channel, with up to four attempts a second apart.
// On success the new channel replaces arduino; after the fourth failure the
// operator is told and arduino is left as it was.
bool serialPortConnect(const std::string &port, std::unique_ptr<RawChannel> &arduino,
                       PortOpener &opener, Clock &clock, const MessageSink &message);
