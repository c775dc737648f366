/*
 * Tries the opener until it yields a channel, pausing on the given clock after each failure.
 */
#include "serial_port_connect.h"

#include "protocol.h"

bool serialPortConnect(const std::string &port, std::unique_ptr<RawChannel> &arduino,
                       PortOpener &opener, Clock &clock)
{
    for (int attempt = 0; attempt < protocol::kConnectAttempts; ++attempt) {
        if (auto channel = opener.open(port)) {
            // Any earlier channel is destroyed only here, once its replacement is open.
            arduino = std::move(channel);
            return true;
        }
        clock.pause(protocol::kConnectRetryPause);
    }
    return false;
}
