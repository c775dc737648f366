#include "serial_port_connect.h"

#include "serial_messages.h"

namespace {
constexpr int kAttempts = 4;
constexpr auto kRetryPause = std::chrono::seconds(1);
} // namespace

bool serialPortConnect(const std::string &port, std::unique_ptr<RawChannel> &arduino,
                       PortOpener &opener, Clock &clock, const MessageSink &message)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string error;
        if (auto channel = opener.open(port, &error)) {
            arduino = std::move(channel);
            return true;
        }
        clock.pause(kRetryPause);
    }
    message(messages::connectFailed(port));
    return false;
}
