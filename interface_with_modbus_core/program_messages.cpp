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
    return "";
}

} // namespace messages
