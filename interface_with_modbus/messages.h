/*
 * Holds the operator's message texts, fixed ones as constants and those with run-time details as
 * functions that build a new string.
 */
#pragma once

#include <string>

// The operator's messages of the handlers.
namespace messages {

inline constexpr const char *kNoPortSelected = "Nenhuma porta foi selecionada.";
inline constexpr const char *kPortLost = "Porta desconectada.";
inline constexpr const char *kPathNotAscii = "Caminho selecionado contém caracteres especiais.";
inline constexpr const char *kNoPathSelected = "Nenhum caminho foi selecionado.";

inline std::string unsupportedCharacters(const std::string &characters)
{
    // The offending characters are inserted as given, so the caller passes them ready to display.
    return "O texto contém caracteres que o dispositivo não pode exibir: " + characters +
           "\nNada foi enviado.";
}

inline std::string modbusOpenFailed(const std::string &port, const std::string &reason)
{
    return "Não foi possível abrir a porta " + port + " para enviar o texto (" + reason + ").";
}

} // namespace messages
