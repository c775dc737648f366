/*
 * Builds the operator's Portuguese messages by joining fixed wording with the register numbers,
 * characters, port or reason the caller passes in.
 */
#include "text_messages.h"

namespace messages {

std::string textWriteFailed(std::uint16_t firstRegister, std::size_t count,
                            const std::string &reason)
{
    std::string write;
    // A count of 0 is worded as a single register, which also keeps the subtraction below from
    // giving a range that runs backwards.
    if (count <= 1) {
        write = "do registrador " + std::to_string(firstRegister);
    } else {
        // The last register is included: 16000 with a count of 32 reads "16000 a 16031".
        write = "dos registradores " + std::to_string(firstRegister) + " a " +
                std::to_string(firstRegister + count - 1);
    }
    return "Falha ao enviar o texto na escrita " + write + ": " + reason + ".";
}

std::string unsupportedCharacters(const std::string &characters)
{
    return "O texto contém caracteres que o dispositivo não pode exibir: " + characters +
           "\nNada foi enviado.";
}

std::string modbusOpenFailed(const std::string &port, const std::string &reason)
{
    return "Não foi possível abrir a porta " + port + " para enviar o texto (" + reason + ").";
}

} // namespace messages
