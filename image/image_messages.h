#pragma once

// What the operator is told when a picture is refused. Texts are UTF-8 and
// shown exactly as written.
namespace messages {

// A picture of any other size than the screen's.
inline constexpr const char *kWrongSizeMessage =
    "Imagem com dimensões inadequadas! Dimensões exigidas: 134x342";

// The other refusals.
inline constexpr const char *kFileUnreadableMessage =
    "Não foi possível ler o arquivo selecionado. Verifique se ele existe e se há permissão "
    "para lê-lo.";
inline constexpr const char *kNotPngMessage =
    "O arquivo selecionado não é uma imagem PNG. Escolha um arquivo PNG de 342x134 pixels.";
inline constexpr const char *kCorruptPngMessage =
    "Não foi possível decodificar a imagem: o arquivo PNG está incompleto ou corrompido. "
    "Escolha outro arquivo.";
inline constexpr const char *kUnsupportedFormatMessage =
    "Formato de imagem não suportado: a imagem precisa ter 3 ou 4 canais de 8 bits (RGB ou "
    "RGBA). Converta-a para RGB ou RGBA de 8 bits e tente de novo.";

// Writing the preview of a transfer image (render.h).
inline constexpr const char *kBadTransferImageMessage =
    "A imagem de transferência não tem o tamanho esperado (46852 bytes).";
inline constexpr const char *kCannotWritePngMessage =
    "Não foi possível gravar o arquivo PNG de saída.";

} // namespace messages
