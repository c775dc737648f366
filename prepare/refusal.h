#pragma once

#include <QDataStream>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

// Why a picture is not read, without words: each front end says it in its
// own (the preparation window in Portuguese, displayctl in the user's
// language). The values each reason takes are listed beside it, in the order
// its words use them; numbers are in decimal, the system's and the decoders'
// own words as they gave them.
enum class RefusalReason {
    None,
    // The input itself.
    FileNotFound,
    IsAFolder,
    NoReadPermission,
    EmptyFile,
    NotRegularFile,
    SystemReason,     // the system's words
    InputTooLarge,    // the most MiB
    InputEmpty,       //
    InputTerminal,    //
    InputUnreadable,  // the system's words
    InputDidNotEnd,   // the seconds waited
    UnreadableFormat, //
    // The request.
    CropNeedsSize, //
    CropOutside,   // the crop's X, Y, width, height; the picture's width, height
    // SVG as a whole.
    SvgTooBig,          // the most MiB
    SvgNotDrawn,        //
    NoMemoryForColours, //
    // The isolated reader.
    ReaderNotStarted, // the system's words
    ReaderSignal,     // the signal's number and name
    ReaderExit,       // the exit status
    // What the picture's bytes claim.
    DeclaresTooMuch, // width, height, the file's bytes
    Incomplete,      //
    TooManyPixels,   // width, height, the most megapixels
    OverBudget,      //
    SideTooLong,     // width, height, the most pixels a side
    OverBudgetWhole, // the format, width, height, the most megapixels of that format
    OverBudgetJpeg,  // scans, width, height
    OverBudgetPng16, // width, height
    SvgzNotRead,     //
    SvgOwnReader,    //
    NoPixels,        //
    NotDecoded,      // the decoder's words
    // What the SVG holds.
    SvgEntities,          //
    SvgUndefinedEntities, //
    SvgTooDeep,           // the most levels
    SvgTooManyElements,   // the most elements
    SvgOutsideStyles,     //
    SvgNotXml,            // the line, the XML reader's words
    SvgUseTooDeep,        // the most levels
    SvgMultiplies,        // the most elements
    SvgUseCycle,          //
    SvgUnreadable,        //
    SvgNested,            //
    SvgRefusedPicture,    // none: its cause says why the picture it carries is refused
    SvgPicturesTooLarge,  // the most megapixels
    SvgBadSize,           //
};
inline constexpr int kRefusalReasons = int(RefusalReason::SvgBadSize) + 1;

struct Refusal {
    RefusalReason reason = RefusalReason::None;
    QStringList values;
    QString file; // the input it is about, as given; empty when it is about the bytes alone
    std::shared_ptr<const Refusal> cause;

    bool isEmpty() const { return reason == RefusalReason::None; }
};

// A refusal for the reason, its values given as numbers or words (a double
// as QString::arg writes it).
template <typename... Values> Refusal refusal(RefusalReason reason, const Values &...values)
{
    return {reason, QStringList{QStringLiteral("%1").arg(values)...}, {}, {}};
}

// The same refusal, about the input at file.
Refusal about(const QString &file, Refusal refused);

// The refusals of a path that every reader makes first: one that does not
// exist, is a folder, or can't be read. None when it can be opened.
RefusalReason pathRefusal(const QFileInfo &info);

// A refusal on the decoding child's pipe; reading checks every reason and
// size, and gives false for anything a working child would not write.
void writeRefusal(QDataStream &out, const Refusal &refused);
bool readRefusal(QDataStream &in, Refusal *refused);
