#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Something the device noticed on its line. Events that come from a Modbus
// request carry that request, so the caller can answer it.
struct EmulatorEvent {
    // OtherRequest: any request to the device that is not a register write;
    // the device answers it with registers read or an exception.
    enum class Kind {
        Command,
        ImageComplete,
        ImagePartial,
        RegisterWrite,
        OtherRequest,
        TextShown,
        Garbage
    };

    Kind kind = Kind::Garbage;
    std::uint8_t function = 0; // Command, RegisterWrite, OtherRequest
    std::uint16_t address = 0; // first register written, or read by function 3
    std::uint16_t count = 0;   // registers written, or read by function 3
    std::uint16_t value = 0;   // first value written
    std::size_t bytes = 0;     // ImageComplete, ImagePartial, Garbage
    std::string line1;         // TextShown, UTF-8
    std::string line2;
    std::vector<std::uint8_t> request; // the whole request, CRC included

    bool touches(std::uint16_t first, std::size_t registers) const;
};

// One line of the emulator's log, without the newline.
std::string describe(const EmulatorEvent &event);
