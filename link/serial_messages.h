#pragma once

#include <string>

// What the operator is told about the serial port itself.
namespace messages {

// A write on the raw channel failed: the line was pulled or the port stopped taking bytes.
inline constexpr const char *kPortLost = "Porta desconectada.";

// The port could not be opened as the raw channel after every attempt.
inline std::string connectFailed(const std::string &port)
{
    return "Não foi possível conectar a porta " + port;
}

} // namespace messages
