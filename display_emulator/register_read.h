#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The registers the device has values in for a master to read back: the
// text-write register, the text block and the image-mode register. Writes
// are taken anywhere, as before; a read elsewhere is an illegal address.
bool isReadableRange(std::uint16_t first, std::size_t count);

// The answer of a slave to a request that is not a register write
// (Modbus Application Protocol V1.1b3, 6.3 and 7): Read Holding Registers
// within the readable ranges gives their values from registers (every
// address); any other function code, exception 01; a quantity outside 1 to
// 125, exception 03; registers outside the ranges, exception 02.
struct ReadAnswer {
    std::vector<std::uint8_t> frame; // CRC included
    std::uint8_t exception = 0;      // 0: a normal answer
};
ReadAnswer answerRead(const std::vector<std::uint8_t> &request,
                      const std::vector<std::uint16_t> &registers);
