#pragma once

#include "image_generator.h"

// The operator's messages of the handlers, and the window's words for what
// the libraries give back.
namespace messages {

inline constexpr const char *kNoPortSelected = "Nenhuma porta foi selecionada.";
inline constexpr const char *kPathNotAscii = "Caminho selecionado contém caracteres especiais.";
inline constexpr const char *kNoPathSelected = "Nenhum caminho foi selecionado.";

// Why the chosen file is not loaded.
const char *imageRefused(ImageRefusal why);

} // namespace messages
