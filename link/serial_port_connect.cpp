#include "serial_port_connect.h"

#include "protocol.h"
#include "serial_messages.h"

bool serialPortConnect(const std::string &port, std::unique_ptr<RawChannel> &arduino,
                       PortOpener &opener, Clock &clock, const MessageSink &message)
{
    for (int attempt = 0; attempt < protocol::kConnectAttempts; ++attempt) {
        std::string error;
        if (auto channel = opener.open(port, &error)) {
            arduino = std::move(channel);
            return true;
        }
        clock.pause(protocol::kConnectRetryPause);
    }
    message(messages::connectFailed(port));
    return false;
}
