#pragma once

#include "fitted_source.h"

#include <QByteArray>
#include <QSize>

// What the parent and the decoding child say to each other: the request as
// one argument, the result on the child's standard output, both as Qt's data
// stream. The same on every system.
namespace decode_child {

// The argument that makes the program the decoding child.
inline constexpr char kFlag[] = "--decode-child";
// The child's exit status when an allocation fails.
inline constexpr int kOutOfMemoryStatus = 3;
inline constexpr char kPicture = 'P', kRefusal = 'R';
// The child's first byte on its pipe once its input is read.
inline constexpr char kInputRead = 'I';
// The most a refusal says; anything longer is not from a working child.
inline constexpr qsizetype kMaxMessageBytes = 4096;

QByteArray encodeRequest(QSize frame, const FitRequest &request);
// False when the argument is not a request of ours.
bool decodeRequest(const QByteArray &hex, QSize *frame, FitRequest *request);

QByteArray encodeResult(const FittedSource &result);
// False when the child's words are not a result.
bool decodeResult(const QByteArray &bytes, QSize frame, FittedSource *result);

} // namespace decode_child
