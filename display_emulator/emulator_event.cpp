/*
 * Answers two questions about an event: whether it wrote to a given range of registers, and how it
 * reads as a log line. Both depend on the kind, as each kind fills its own set of fields.
 */
#include "emulator_event.h"

#include "protocol.h"
#include "request_frame.h"

// Compares half-open ranges. A write of 3 registers at 10 covers 10 to 12, so it touches 12 but
// not 13.
bool EmulatorEvent::touches(std::uint16_t first, std::size_t registers) const
{
    if (kind != Kind::Command && kind != Kind::RegisterWrite)
        return false;
    // Widened first, so a range ending at 65536 does not wrap to 0.
    const std::size_t begin = address;
    const std::size_t end = begin + count;
    return begin < first + registers && first < end;
}

std::string describe(const EmulatorEvent &event)
{
    // Without a default, compilers can warn when a new kind has no case here.
    switch (event.kind) {
    case EmulatorEvent::Kind::Command:
        return "command image-mode=" + std::to_string(event.value);
    case EmulatorEvent::Kind::ImageComplete:
        return "image complete " + std::to_string(event.bytes) + " bytes";
    case EmulatorEvent::Kind::ImagePartial:
        return "image partial " + std::to_string(event.bytes) + " bytes";
    case EmulatorEvent::Kind::RegisterWrite:
        if (event.function == protocol::kWriteSingleRegister)
            return "write-single " + std::to_string(event.address) + "=" +
                   std::to_string(event.value);
        return "write-multiple " + std::to_string(event.address) + " x" +
               std::to_string(event.count);
    case EmulatorEvent::Kind::OtherRequest:
        // Address and count are filled for this function alone, so other requests are logged by
        // number.
        if (event.function == kReadHoldingRegisters)
            return "read-holding " + std::to_string(event.address) + " x" +
                   std::to_string(event.count);
        return "request function=" + std::to_string(event.function);
    case EmulatorEvent::Kind::TextShown:
        return "text \"" + event.line1 + "\" \"" + event.line2 + "\"";
    case EmulatorEvent::Kind::Garbage:
        return "garbage " + std::to_string(event.bytes) + " bytes";
    }
    return {};
}
