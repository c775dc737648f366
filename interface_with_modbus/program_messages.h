#pragma once

// The operator's messages of the handlers.
namespace messages {

inline constexpr const char *kNoPortSelected = "Nenhuma porta foi selecionada.";
inline constexpr const char *kPathNotAscii = "Caminho selecionado contém caracteres especiais.";
inline constexpr const char *kNoPathSelected = "Nenhum caminho foi selecionado.";

} // namespace messages
