/*
 * Turns a Refusal into a message for the user. refusalText picks the English text for the reason,
 * has it translated and lets fill put the refusal's values in its places; a reason without a text
 * is told by its first value alone. A refusal caused by another one is built by recursion, the
 * inner message becoming a value of the outer. Values are matched by position only, so their order
 * in a Refusal has to be that of the %s in the text, and a translation has to keep that order too.
 */
#include "prepare_texts.h"

#include "displayctl_texts.h"

namespace {

// The English words of a reason, its values as %s in order; null for the
// system's own words, which are said as they came.
const char *refusalEnglish(RefusalReason reason)
{
    // No default: a reason without words fails the build.
    switch (reason) {
    // Both give null, which makes refusalText use the first value as it is: the system's words for
    // SystemReason, and an empty text for a reason of None that has no values.
    case RefusalReason::None:
    case RefusalReason::SystemReason:
        return nullptr;
    case RefusalReason::FileNotFound:
        return texts::kFileNotFound;
    case RefusalReason::IsAFolder:
        return texts::kIsAFolder;
    case RefusalReason::NoReadPermission:
        return texts::kNoReadPermission;
    case RefusalReason::EmptyFile:
        return texts::kEmptyFile;
    case RefusalReason::NotRegularFile:
        return texts::kNotRegularFile;
    case RefusalReason::InputTooLarge:
        return texts::kInputTooLarge;
    case RefusalReason::InputEmpty:
        return texts::kInputEmpty;
    case RefusalReason::InputTerminal:
        return texts::kInputTerminal;
    case RefusalReason::InputUnreadable:
        return texts::kInputUnreadable;
    case RefusalReason::InputDidNotEnd:
        return texts::kInputDidNotEnd;
    case RefusalReason::UnreadableFormat:
        return texts::kUnreadableFormat;
    case RefusalReason::CropNeedsSize:
        return texts::kCropNeedsSize;
    case RefusalReason::CropOutside:
        return texts::kCropOutside;
    case RefusalReason::SvgTooBig:
        return texts::kSvgTooBig;
    case RefusalReason::SvgNotDrawn:
        return texts::kSvgNotDrawn;
    case RefusalReason::NoMemoryForColours:
        return texts::kNoMemoryForColours;
    case RefusalReason::ReaderNotStarted:
        return texts::kReaderNotStarted;
    case RefusalReason::ReaderSignal:
        return texts::kReaderSignal;
    case RefusalReason::ReaderExit:
        return texts::kReaderExit;
    case RefusalReason::DeclaresTooMuch:
        return texts::kDeclaresTooMuch;
    case RefusalReason::Incomplete:
        return texts::kIncomplete;
    case RefusalReason::TooManyPixels:
        return texts::kTooManyPixels;
    case RefusalReason::OverBudget:
        return texts::kOverBudget;
    case RefusalReason::SideTooLong:
        return texts::kSideTooLong;
    case RefusalReason::OverBudgetWhole:
        return texts::kOverBudgetWhole;
    case RefusalReason::OverBudgetJpeg:
        return texts::kOverBudgetJpeg;
    case RefusalReason::OverBudgetPng16:
        return texts::kOverBudgetPng16;
    case RefusalReason::SvgzNotRead:
        return texts::kSvgzNotRead;
    case RefusalReason::SvgOwnReader:
        return texts::kSvgOwnReader;
    case RefusalReason::NoPixels:
        return texts::kNoPixels;
    case RefusalReason::NotDecoded:
        return texts::kNotDecoded;
    case RefusalReason::SvgEntities:
        return texts::kSvgEntities;
    case RefusalReason::SvgUndefinedEntities:
        return texts::kSvgUndefinedEntities;
    case RefusalReason::SvgTooDeep:
        return texts::kSvgTooDeep;
    case RefusalReason::SvgTooManyElements:
        return texts::kSvgTooManyElements;
    case RefusalReason::SvgOutsideStyles:
        return texts::kSvgOutsideStyles;
    case RefusalReason::SvgNotXml:
        return texts::kSvgNotXml;
    case RefusalReason::SvgUseTooDeep:
        return texts::kSvgUseTooDeep;
    case RefusalReason::SvgMultiplies:
        return texts::kSvgMultiplies;
    case RefusalReason::SvgUseCycle:
        return texts::kSvgUseCycle;
    case RefusalReason::SvgUnreadable:
        return texts::kSvgUnreadable;
    case RefusalReason::SvgNested:
        return texts::kSvgNested;
    case RefusalReason::SvgRefusedPicture:
        return texts::kSvgRefusedPicture;
    case RefusalReason::SvgPicturesTooLarge:
        return texts::kSvgPicturesTooLarge;
    case RefusalReason::SvgBadSize:
        return texts::kSvgBadSize;
    }
    // Reached only by a number that is none of the enumerators; it is then treated like the
    // system's own words.
    return nullptr;
}

// The translation with each %s replaced, in order, by the next value.
QString fill(const QString &text, const QStringList &values)
{
    // The text is read once and the values are only appended, so a "%s" or "%" inside a value is
    // never taken for a placeholder. With the values "11" and "SIGSEGV", "(signal %s, %s)" becomes
    // "(signal 11, SIGSEGV)".
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" at the very end has nothing after it to read and is copied as it stands, as is one
        // followed by any other letter.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar kind = text.at(i + 1);
            if (kind == QLatin1Char('s')) {
                // With too few values the place is left empty, and values left over are dropped;
                // neither stops the message.
                out += next < values.size() ? values.at(next++) : QString();
                // Steps over the "s"; the loop's own step then goes past it to the next character.
                ++i;
                continue;
            }
            // The texts go by printf's rules, where "%%" stands for one per cent sign.
            if (kind == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

} // namespace

QString refusalText(const Refusal &refused, const QString &file)
{
    // A copy, because the cause's text may be put in front. It goes first so that it fills the
    // first %s, and it is made with an empty file so that no name stands in the middle of the
    // sentence. A cause of NoPixels gives "the SVG carries a refused picture: the picture has no
    // pixels".
    QStringList values = refused.values;
    // The refused picture an SVG carries is said as its own refusal.
    if (refused.cause)
        values.prepend(refusalText(*refused.cause, {}));
    const char *english = refusalEnglish(refused.reason);
    // The system's words don't go through fill, so a "%" in them stays as it is. value(0) gives an
    // empty string for an empty list, where at(0) would be out of range.
    const QString said = english ? fill(trText(english), values) : values.value(0);
    return file.isEmpty() ? said : file + QStringLiteral(": ") + said;
}
