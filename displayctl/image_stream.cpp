#include "image_stream.h"

#include "protocol.h"
#include "upload.h"

#include <chrono>
#include <string>

namespace {

// Often enough for a smooth bar while the port empties its queue.
constexpr auto kQueuePoll = std::chrono::milliseconds(20);

std::size_t left(const RawChannel &channel, std::size_t written)
{
    const std::size_t queued = channel.queuedOutput();
    return queued < written ? written - queued : 0;
}

} // namespace

bool streamImage(const std::vector<std::uint8_t> &image, RawChannel &channel, Clock &clock,
                 const StreamProgress &onProgress)
{
    const bool written = sendBytes(image, &channel, clock, [&](int blocks, const std::string &) {
        const std::size_t count = std::size_t(blocks) * protocol::kUploadBlockBytes;
        onProgress(count, left(channel, count));
    });
    if (!written)
        return false;
    // The bar follows the queue down; tcdrain alone would leave it standing still.
    const std::size_t total = image.size();
    while (channel.isOpen() && channel.queuedOutput() > 0) {
        onProgress(total, left(channel, total));
        clock.pause(kQueuePoll);
    }
    if (!channel.drain())
        return false;
    onProgress(total, total);
    return true;
}
