#pragma once

#include "fitted_source.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

#include <optional>

// A picture from an untrusted file is decoded in a child process that can't
// write a file, open a socket or start a program, under limits of CPU time and
// address space; the parent gets back only the picture fitted to the frame.
// The child is the same program started again (exec, so it is fresh and has
// one thread, whatever the parent had running): every program that calls
// readAndFitIsolated starts main with runDecodeChildIfAsked.

// The most the child reads of its input, counted as it reads: far above any
// real photo, and what the address space limit leaves room to decode.
constexpr qint64 kMaxInputBytes = qint64(256) << 20;

// What the child may spend on one picture. Ordinary photos of 50 megapixels
// take well under a second and 300 MiB (docs/performance.md).
struct DecodeBudget {
    int cpuSeconds = 5;
    qint64 addressSpaceMiB = 1024;
    // A child that sleeps or waits is stopped too; far above the CPU time,
    // since on a busy machine the CPU time takes several times as long.
    int wallSeconds = 60;
};

// The CPU time an SVG may cost, drawing and fit included: drawing costs what
// the paths cover, which no cheap count of elements bounds (66,700 paths
// that each cross the frame take seconds on a canvas 48 pixels wide), while a
// logo of 800 x 800 takes about 0.2 s in all.
constexpr int kSvgCpuMilliseconds = 1500;

// What the child does, in this process: the cheap checks on the bytes, the
// decoding (or the SVG's drawing) and the fit. error names no file.
// The fuzz target calls it directly.
FittedSource decodeAndFit(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                          const FitRequest &request);

// The file at path decoded and fitted in a child under budget. error is
// about path, as every refusal of the reader is. The path must be a regular
// file of at most kMaxInputBytes; "-" is standard input, of any kind, read
// under the same limit.
FittedSource readAndFitIsolated(const QString &path, QSize frame, const FitRequest &request,
                                const DecodeBudget &budget = {});

// The child's confinement, from here on for the rest of the process: the
// budget's limits, no new privileges, Landlock where the kernel has it (reads
// only in the folders Qt needs to draw: its plugins, libraries, fonts and
// their configuration, locale data), and the system call filter; writes only to
// stdout (the result pipe) and stderr. It follows the reading of the input,
// and says so to the parent on stdout, so that a child stopped by the wall
// clock before it was waiting for its input, not decoding. False when the
// filter could not be installed; the child then decodes nothing.
bool confineDecodeChild(const DecodeBudget &budget);

// Whether the kernel has Landlock, which confines the child's reads.
bool landlockAvailable();

// A refusal as the child says it on its pipe, for a stand-in child in tests.
QByteArray childRefusal(const Refusal &why, bool usageError = false);

// When argv asks for the decoding child, runs it and ends the process (a
// malformed request gives exit status 2 back to main); otherwise nothing,
// and main goes on.
std::optional<int> runDecodeChildIfAsked(int argc, char **argv);
