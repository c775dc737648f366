#include "warnings.h"

#include "image_facts.h"
#include "output.h"
#include "protocol.h"

bool Warnings::warn(const std::string &text)
{
    writeError((m_strict ? "erro (--strict): " : "aviso: ") + text);
    return !m_strict;
}

std::optional<std::string> colourWarning(const std::string &path)
{
    const ImageFacts facts = readImageFacts(path);
    if (facts.kind != ImageFacts::Kind::Accepted || !facts.changedOnDevice())
        return std::nullopt;
    if (facts.keys > int(protocol::kPaletteEntries))
        return path + ": " + std::to_string(facts.keys) +
               " cores que o dispositivo distingue; ele mostra até 256 e funde as demais nas "
               "mais próximas. Use 'displayctl prepare'.";
    return path + ": " + std::to_string(facts.sharedColours) +
           " cores dividem a chave de cor com outras e aparecem como uma só no dispositivo. "
           "Use 'displayctl prepare'.";
}

std::optional<std::string> lineWarning(int number, const std::string &utf8Line)
{
    // Characters, not bytes: a UTF-8 sequence starts at every byte that is
    // not a continuation byte (10xxxxxx).
    std::size_t characters = 0;
    std::size_t cut = utf8Line.size();
    for (std::size_t i = 0; i < utf8Line.size(); ++i) {
        if ((static_cast<unsigned char>(utf8Line[i]) & 0xC0) == 0x80)
            continue;
        if (characters == protocol::kTextLineChars)
            cut = i;
        ++characters;
    }
    if (characters <= protocol::kTextLineChars)
        return std::nullopt;
    return "a linha " + std::to_string(number) + " tem " + std::to_string(characters) +
           " caracteres; o dispositivo recebe os " + std::to_string(protocol::kTextLineChars) +
           " primeiros, e \"" + utf8Line.substr(cut) + "\" fica de fora.";
}
