/*
 * Turns failure codes into the Portuguese texts that the handlers show the operator. Fixed texts
 * come back as pointers to string literals, which callers must not free; texts that carry a port,
 * registers or characters are built as new strings. portProblem and modbusProblem supply short
 * reasons that modbusOpenFailed and textWriteFailed set inside a full sentence, so their own
 * wording starts in lower case and has no final period.
 */
#include "program_messages.h"

namespace messages {

const char *imageRefused(ImageRefusal why)
{
    // No default: a refusal without words fails the build.
    switch (why) {
    case ImageRefusal::None:
        return "";
    case ImageRefusal::Unreadable:
        return "Não foi possível ler o arquivo selecionado. Verifique se ele existe e se há "
               "permissão para lê-lo.";
    case ImageRefusal::NotPng:
        return "O arquivo selecionado não é uma imagem PNG. Escolha um arquivo PNG de 342x134 "
               "pixels.";
    case ImageRefusal::CorruptPng:
        return "Não foi possível decodificar a imagem: o arquivo PNG está incompleto ou "
               "corrompido. Escolha outro arquivo.";
    case ImageRefusal::WrongSize:
        return "Imagem com dimensões inadequadas! Dimensões exigidas: 134x342";
    case ImageRefusal::UnsupportedFormat:
        return "Formato de imagem não suportado: a imagem precisa ter 3 ou 4 canais de 8 bits "
               "(RGB ou RGBA). Converta-a para RGB ou RGBA de 8 bits e tente de novo.";
    }
    // Reached only by a value that matches no enumerator; it gives the function a result on that
    // path too.
    return "";
}

std::string connectFailed(const std::string &port)
{
    return "Não foi possível conectar a porta " + port;
}

std::string portProblem(const PortFailure &failure)
{
    // No default: a problem without words fails the build.
    switch (failure.problem) {
    case PortProblem::None:
        return {};
    case PortProblem::Busy:
        return "a porta está em uso por outro programa";
    case PortProblem::Refused:
        // Passed on unchanged, so this reason keeps the language and punctuation it arrived with.
        return failure.words;
    case PortProblem::Stuck:
        return "a porta não aceitou o que foi escrito nela";
    }
    return {};
}

std::string modbusOpenFailed(const std::string &port, const PortFailure &failure)
{
    return "Não foi possível abrir a porta " + port + " para enviar o texto (" +
           portProblem(failure) + ").";
}

const char *modbusProblem(ModbusProblem problem)
{
    // No default: a problem without words fails the build.
    switch (problem) {
    case ModbusProblem::NoAnswer:
        return "o dispositivo não respondeu";
    case ModbusProblem::Refused:
        return "o dispositivo recusou o pedido";
    case ModbusProblem::BadAnswer:
        return "a resposta do dispositivo chegou corrompida";
    case ModbusProblem::PortError:
        return "erro na porta serial";
    case ModbusProblem::ChannelClosed:
        return "o canal Modbus está fechado";
    }
    return "";
}

std::string textWriteFailed(const TextWriteFailure &failure)
{
    std::string write;
    // A count of 0 or 1 names just the first register; a range needs at least two.
    if (failure.count <= 1) {
        write = "do registrador " + std::to_string(failure.firstRegister);
    } else {
        // The range includes its last register, hence the minus 1: first register 10 with count 4
        // reads "10 a 13".
        write = "dos registradores " + std::to_string(failure.firstRegister) + " a " +
                std::to_string(failure.firstRegister + failure.count - 1);
    }
    std::string reason = modbusProblem(failure.why.problem);
    // The library's words are optional; without them no empty parentheses appear.
    if (!failure.why.words.empty())
        reason += " (" + failure.why.words + ")";
    return "Falha ao enviar o texto na escrita " + write + ": " + reason + ".";
}

std::string unsupportedCharacters(const std::string &characters)
{
    // The closing line holds because onSendText returns on this message before it hands over the
    // port or writes.
    return "O texto contém caracteres que o dispositivo não pode exibir: " + characters +
           "\nNada foi enviado.";
}

} // namespace messages
