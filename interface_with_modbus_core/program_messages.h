#pragma once

#include "image_generator.h"
#include "modbus_channel.h"
#include "port_lock.h"
#include "text_send.h"

#include <string>

// The operator's messages of the handlers, and the window's words for what
// the libraries give back: Portuguese always, each in this one table.
namespace messages {

inline constexpr const char *kNoPortSelected = "Nenhuma porta foi selecionada.";
inline constexpr const char *kPathNotAscii = "Caminho selecionado contém caracteres especiais.";
inline constexpr const char *kNoPathSelected = "Nenhum caminho foi selecionado.";
// A write on the raw channel failed: the line was pulled or the port stopped taking bytes.
inline constexpr const char *kPortLost = "Porta desconectada.";

// Why the chosen file is not loaded.
const char *imageRefused(ImageRefusal why);

// The port could not be opened as the raw channel after every attempt.
std::string connectFailed(const std::string &port);

// Why a port was not opened, in a few words: the busy text, or the system's
// or serial library's own words.
std::string portProblem(const PortFailure &failure);

// The Modbus channel could not be opened on the port.
std::string modbusOpenFailed(const std::string &port, const PortFailure &failure);

// Why a Modbus request failed, in a few words, without libmodbus's own.
const char *modbusProblem(ModbusProblem problem);

// Names the failed write (one register, or the range of a block) and why,
// with libmodbus's own words after the window's.
std::string textWriteFailed(const TextWriteFailure &failure);

// Characters of a line that Latin-1 has no code for; nothing was sent.
std::string unsupportedCharacters(const std::string &characters);

} // namespace messages
