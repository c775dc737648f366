#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the operator is told when the text lines could not be written.
namespace messages {

// Why a Modbus request failed, in a few words; the channel adds libmodbus's
// own wording after it.
inline constexpr const char *kModbusNoAnswer = "o dispositivo não respondeu";
inline constexpr const char *kModbusRefused = "o dispositivo recusou o pedido";
inline constexpr const char *kModbusBadAnswer = "a resposta do dispositivo chegou corrompida";
inline constexpr const char *kModbusPortError = "erro na porta serial";
inline constexpr const char *kModbusChannelClosed = "o canal Modbus está fechado";

// Names the failed write (one register, or the range of a block) and why.
std::string textWriteFailed(std::uint16_t firstRegister, std::size_t count,
                            const std::string &reason);

// Characters of a line that Latin-1 has no code for; nothing was sent.
std::string unsupportedCharacters(const std::string &characters);

// The Modbus channel could not be opened on the port.
std::string modbusOpenFailed(const std::string &port, const std::string &reason);

} // namespace messages
