// The emulator's stream parser on any line traffic, built by the fuzzer from
// pieces (noise, requests valid and broken, reads and other functions'
// requests, start-of-image commands, runs of picture bytes, quiet gaps). Three promises hold:
// - every byte fed is accounted for by exactly one event;
// - feeding the traffic byte by byte gives the same events as in chunks;
// - after a quiet gap, a valid request is always understood.
#include "crc16.h"
#include "modbus_request.h"
#include "fuzz_check.h"
#include "protocol.h"
#include "stream_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kTimeoutMs = 500;

Bytes withCrc(Bytes frame)
{
    appendModbusCrc(frame);
    return frame;
}

Bytes writeSingle(std::uint16_t address, std::uint16_t value)
{
    return withCrc(writeSingleRegisterRequest(address, value));
}

Bytes writeMultiple(std::uint16_t address, const std::vector<std::uint16_t> &values)
{
    return withCrc(writeMultipleRegistersRequest(address, values));
}

Bytes someRequest(FuzzedDataProvider &input)
{
    const auto address = input.ConsumeIntegral<std::uint16_t>();
    if (input.ConsumeBool())
        return writeSingle(address, input.ConsumeIntegral<std::uint16_t>());
    std::vector<std::uint16_t> values(input.ConsumeIntegralInRange(1, 123));
    for (auto &v : values)
        v = input.ConsumeIntegral<std::uint16_t>();
    return writeMultiple(address, values);
}

// Traffic between quiet gaps; every burst but the first begins with the
// request that must be understood after the gap.
struct Burst {
    Bytes bytes;
    std::size_t afterGapRequest = 0; // length of that request, 0 for the first burst
};

std::vector<Burst> traffic(FuzzedDataProvider &input)
{
    // Room for two pictures and the traffic around them: more only slows
    // the byte-by-byte run down.
    constexpr std::size_t kMostBytes = 2 * protocol::kTransferImageBytes + 4096;
    std::vector<Burst> bursts(1);
    std::size_t total = 0;
    while (input.remaining_bytes() > 0 && bursts.size() < 64 && total < kMostBytes) {
        Bytes piece;
        switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0:
            piece = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 64));
            break;
        case 1:
            piece = writeSingle(protocol::kImageModeRegister, protocol::kImageModeValue);
            break;
        case 2: {
            const std::size_t blocks = input.ConsumeIntegralInRange<std::size_t>(1, 110);
            const auto seed = input.ConsumeIntegral<std::uint8_t>();
            piece.resize(blocks * protocol::kUploadBlockBytes);
            for (std::size_t i = 0; i < piece.size(); ++i)
                piece[i] = static_cast<std::uint8_t>(seed + i * 31 + i / 256);
            break;
        }
        case 3:
            piece = someRequest(input);
            break;
        case 4: {
            std::vector<std::uint16_t> block(protocol::kTextBlockRegisters);
            for (auto &v : block)
                v = input.ConsumeIntegral<std::uint16_t>();
            piece = writeSingle(protocol::kTextWriteRegister, protocol::kTextWriteValue);
            const Bytes text = writeMultiple(protocol::kTextBlockRegister, block);
            piece.insert(piece.end(), text.begin(), text.end());
            break;
        }
        case 5: {
            piece = someRequest(input);
            const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, piece.size() - 1);
            piece[at] ^= std::max<std::uint8_t>(1, input.ConsumeIntegral<std::uint8_t>());
            break;
        }
        case 6: {
            // A request cut short, as a pulled line leaves it.
            piece = someRequest(input);
            piece.resize(input.ConsumeIntegralInRange<std::size_t>(0, piece.size() - 1));
            break;
        }
        case 7: {
            Burst next;
            next.bytes = someRequest(input);
            next.afterGapRequest = next.bytes.size();
            total += next.bytes.size();
            bursts.push_back(std::move(next));
            break;
        }
        case 8: {
            // A master's read, or a request of another function (1 to 127):
            // slave, function, four bytes of data, CRC.
            piece = {protocol::kSlaveAddress, input.ConsumeIntegralInRange<std::uint8_t>(1, 127)};
            for (int i = 0; i < 4; ++i)
                piece.push_back(input.ConsumeIntegral<std::uint8_t>());
            piece = withCrc(std::move(piece));
            break;
        }
        }
        Bytes &out = bursts.back().bytes;
        out.insert(out.end(), piece.begin(), piece.end());
        total += piece.size();
    }
    return bursts;
}

bool sameEvent(const EmulatorEvent &a, const EmulatorEvent &b)
{
    return a.kind == b.kind && a.function == b.function && a.address == b.address &&
           a.count == b.count && a.value == b.value && a.bytes == b.bytes && a.line1 == b.line1 &&
           a.line2 == b.line2 && a.request == b.request;
}

std::size_t bytesAccounted(const EmulatorEvent &event)
{
    switch (event.kind) {
    case EmulatorEvent::Kind::Command:
    case EmulatorEvent::Kind::RegisterWrite:
    case EmulatorEvent::Kind::OtherRequest:
        return event.request.size();
    case EmulatorEvent::Kind::ImageComplete:
    case EmulatorEvent::Kind::ImagePartial:
    case EmulatorEvent::Kind::Garbage:
        return event.bytes;
    case EmulatorEvent::Kind::TextShown:
        return 0;
    }
    return 0;
}

void append(std::vector<EmulatorEvent> &all, std::vector<EmulatorEvent> more)
{
    all.insert(all.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
}

void checkUnderstood(const std::vector<EmulatorEvent> &events, const std::uint8_t *request,
                     std::size_t length)
{
    const bool found = std::any_of(events.begin(), events.end(), [&](const EmulatorEvent &e) {
        return (e.kind == EmulatorEvent::Kind::Command ||
                e.kind == EmulatorEvent::Kind::RegisterWrite) &&
               e.request == Bytes(request, request + length);
    });
    FUZZ_CHECK(found);
}

// Feeds the bursts, a gap before each but the first and after the last.
// chunks empty: one byte at a time, with a tick after each byte.
std::vector<EmulatorEvent> run(const std::vector<Burst> &bursts,
                               const std::vector<std::size_t> &chunks, StreamParser &parser)
{
    std::vector<EmulatorEvent> events;
    std::int64_t now = 0;
    std::size_t nextChunk = 0;
    for (const Burst &burst : bursts) {
        if (burst.afterGapRequest > 0) {
            now += kTimeoutMs;
            append(events, parser.tick(now));
            // The request after the gap goes in alone, and must be understood.
            const auto understood = parser.feed(burst.bytes.data(), burst.afterGapRequest, now);
            checkUnderstood(understood, burst.bytes.data(), burst.afterGapRequest);
            append(events, understood);
        }
        std::size_t at = burst.afterGapRequest;
        while (at < burst.bytes.size()) {
            std::size_t take = 1;
            if (!chunks.empty())
                take = std::min(chunks[nextChunk++ % chunks.size()], burst.bytes.size() - at);
            append(events, parser.feed(burst.bytes.data() + at, take, now));
            if (chunks.empty())
                append(events, parser.tick(now + kTimeoutMs - 1));
            at += take;
        }
        now += 1;
    }
    now += kTimeoutMs;
    append(events, parser.tick(now));
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> chunks(input.ConsumeIntegralInRange(1, 8));
    for (auto &chunk : chunks)
        chunk = input.ConsumeIntegralInRange<std::size_t>(1, 5000);
    const std::vector<Burst> bursts = traffic(input);

    StreamParser byByte(kTimeoutMs);
    StreamParser chunked(kTimeoutMs);
    const std::vector<EmulatorEvent> a = run(bursts, {}, byByte);
    const std::vector<EmulatorEvent> b = run(bursts, chunks, chunked);

    std::size_t fed = 0;
    for (const Burst &burst : bursts)
        fed += burst.bytes.size();
    std::size_t accounted = 0;
    for (const EmulatorEvent &event : a)
        accounted += bytesAccounted(event);
    FUZZ_CHECK(accounted == fed);

    FUZZ_CHECK(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        FUZZ_CHECK(sameEvent(a[i], b[i]));
    FUZZ_CHECK(byByte.shownImage() == chunked.shownImage());
    FUZZ_CHECK(byByte.line1() == chunked.line1() && byByte.line2() == chunked.line2());
    return 0;
}
