#include "upload.h"

#include "protocol.h"
#include "start_command.h"

#include <chrono>

namespace {

// The device gets half a millisecond after every block to keep up.
constexpr std::chrono::microseconds kBlockPause{500};

} // namespace

std::string percentText(std::size_t bytesSent)
{
    return std::to_string(bytesSent * 100 / protocol::kTransferImageBytes) + " %";
}

bool writeStartCommand(RawChannel *channel)
{
    if (channel == nullptr || !channel->isOpen())
        return false;
    for (const std::uint8_t byte : modbusBytes()) {
        if (!channel->writeByte(byte))
            return false;
    }
    return true;
}

bool sendBytes(const std::vector<std::uint8_t> &imgc, RawChannel *channel, Clock &clock,
               const UploadProgress &onBlock)
{
    if (channel == nullptr)
        return false;
    for (std::size_t count = 1; count <= protocol::kTransferImageBytes; ++count) {
        // The buffer is emptied when a new file is accepted: nothing to take.
        if (imgc.size() < count)
            return false;
        if (!channel->writeByte(imgc[count - 1]))
            return false;
        if (count % protocol::kUploadBlockBytes == 0) {
            clock.pause(kBlockPause);
            if (onBlock)
                onBlock(static_cast<int>(count / protocol::kUploadBlockBytes), percentText(count));
        }
    }
    return true;
}
