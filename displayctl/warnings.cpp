/*
 * Words what the device would change or drop; the free functions only return the text, and warn()
 * prints it and decides whether the command goes on.
 */
#include "warnings.h"

#include "displayctl_texts.h"

#include "image_facts.h"
#include "output.h"
#include "protocol.h"

bool Warnings::warn(const std::string &text)
{
    writeError(
        i18n::format(i18n::tr(m_strict ? texts::kStrictError : texts::kWarning), text.c_str()));
    return !m_strict;
}

std::optional<std::string> colourWarning(const std::string &path)
{
    const ImageFacts facts = readImageFacts(path);
    if (facts.kind != ImageFacts::Kind::Accepted || !facts.changedOnDevice())
        return std::nullopt;
    // Only one warning is given: too many keys takes precedence over colours that share one.
    if (facts.keys > int(protocol::kPaletteEntries))
        return i18n::format(i18n::tr(texts::kTooManyColours), path.c_str(), facts.keys);
    return i18n::format(i18n::tr(texts::kSharedColourKeys), path.c_str(), facts.sharedColours);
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
        // Marks the byte where the first surplus character starts, so substr never splits a UTF-8
        // sequence. With a limit of 3, "abécd" counts 5 characters, cut is 4 and "cd" is reported.
        if (characters == protocol::kTextLineChars)
            cut = i;
        ++characters;
    }
    if (characters <= protocol::kTextLineChars)
        return std::nullopt;
    return i18n::format(i18n::tr(texts::kLineTooLong), number, characters, protocol::kTextLineChars,
                        utf8Line.substr(cut).c_str());
}
