#include "sandbox.h"

#include "sandbox_child.h"
#include "sandbox_confinement.h"
#include "sandbox_wire.h"
#include "source_check.h"
#include "source_reader.h"
#include "svg_reader.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// The picture's side of the isolation: what the child is asked, what it
// does with its input, and the parent's words for how it ended. The wire
// format is in sandbox_wire.h, the confinement in sandbox_confinement.h and
// the child process itself in sandbox_child.h.

using namespace decode_child;

namespace {

Refusal inputTooLarge()
{
    return refusal(RefusalReason::InputTooLarge, kMaxInputBytes >> 20);
}

// The input, counted as it is read: refused past kMaxInputBytes, whatever
// the file says of its size.
Refusal readInput(QByteArray *bytes)
{
    int error = 0;
    switch (readStandardInput(kMaxInputBytes, bytes, &error)) {
    case InputRead::TooLarge:
        return inputTooLarge();
    case InputRead::Failed:
        return refusal(RefusalReason::InputUnreadable,
                       QString::fromLocal8Bit(std::strerror(error)));
    case InputRead::Whole:
        break;
    }
    if (bytes->isEmpty())
        return refusal(RefusalReason::InputEmpty);
    return {};
}

int sayRefusal(const Refusal &why)
{
    const QByteArray out = childRefusal(why);
    return writeStandardOutput(out.constData(), std::size_t(out.size())) ? 0 : 5;
}

int decodeChild(const QByteArray &hint, QSize frame, const FitRequest &request,
                const DecodeBudget &budget)
{
    limitDecodeChild(budget);
    // Read before the confinement: reading is all it is, nothing is parsed.
    QByteArray bytes;
    if (const Refusal why = readInput(&bytes); !why.isEmpty())
        return sayRefusal(why);
    // A relative name that anything tried would find nothing of the user's.
    if (!leaveTheUsersFolders())
        return 4;
    // Text in an SVG is drawn with Qt's fonts, which need a Gui application;
    // it is made before the confinement, which would forbid what its set-up
    // does, and only for SVG, which alone needs it.
    static int argc = 1;
    static char name[] = "displayctl-prepare";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> gui;
    if (looksLikeSvg(bytes.left(256))) {
        if (!limitCpuFromHere(kSvgCpuMilliseconds))
            return 4;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (!confineDecodeChild(budget))
        return 4; // never decode unconfined

    QByteArray out;
    try {
        out = encodeResult(decodeAndFit(bytes, hint, frame, request));
    } catch (const std::bad_alloc &) {
        return kOutOfMemoryStatus; // Qt's containers throw where new would call the handler
    }
    return writeStandardOutput(out.constData(), std::size_t(out.size())) ? 0 : 5;
}

} // namespace

FittedSource decodeAndFit(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                          const FitRequest &request)
{
    if (Refusal why = sourceCheckFailure(bytes, true); !why.isEmpty()) {
        FittedSource refused;
        refused.error = std::move(why);
        return refused;
    }
    return fitSourceBytes(bytes, formatHint, frame, request);
}

FittedSource readAndFitIsolated(const QString &path, QSize frame, const FitRequest &request,
                                const DecodeBudget &budget)
{
    const auto refused = [&path](Refusal why, bool usage = false) {
        FittedSource result;
        result.error = about(path, std::move(why));
        result.usageError = usage;
        return result;
    };
    const bool standardInput = path == QStringLiteral("-");
    Input input;
    QString hint = QStringLiteral("-");
    if (!standardInput) {
        const QFileInfo info(path);
        if (const RefusalReason why = pathRefusal(info); why != RefusalReason::None)
            return refused(refusal(why));
        // Without waiting: a FIFO's open waits for a writer.
        if (const int error = input.open(path); error != 0)
            return refused(
                refusal(RefusalReason::SystemReason, QString::fromLocal8Bit(std::strerror(error))));
        static const QRegularExpression plainSuffix(QStringLiteral("^[a-z0-9]{1,8}$"));
        if (const QString suffix = info.suffix().toLower(); plainSuffix.match(suffix).hasMatch())
            hint = suffix;
    }
    using Kind = Input::Kind;
    Kind kind = Kind::Other;
    qint64 size = 0;
    Refusal wrong;
    if (const int error = input.describe(&kind, &size); error != 0)
        wrong = refusal(RefusalReason::SystemReason, QString::fromLocal8Bit(std::strerror(error)));
    else if (kind == Kind::Folder)
        wrong = refusal(RefusalReason::IsAFolder);
    else if (standardInput && kind == Kind::Terminal)
        wrong = refusal(RefusalReason::InputTerminal);
    else if (kind == Kind::Terminal || kind == Kind::Device ||
             (!standardInput && kind != Kind::Regular))
        // A device, or a named pipe or socket, may never end: a picture is a
        // file, or comes down standard input's pipe.
        wrong = refusal(RefusalReason::NotRegularFile);
    else if (kind == Kind::Regular && size == 0)
        wrong = refusal(standardInput ? RefusalReason::InputEmpty : RefusalReason::EmptyFile);
    else if (kind == Kind::Regular && size > kMaxInputBytes)
        wrong = inputTooLarge();
    if (!wrong.isEmpty())
        return refused(wrong);
    input.letReadsWait();
    const Run run = runChild(input, hint.toLatin1(), frame, request, budget);

    if (run.status < 0 && run.signal == 0)
        return refused(refusal(RefusalReason::ReaderNotStarted,
                               QString::fromLocal8Bit(std::strerror(-run.status))));
    if (run.overWall && !run.inputRead)
        return refused(refusal(RefusalReason::InputDidNotEnd, budget.wallSeconds));
    if (run.overWall || run.overCpu || run.endedByLimit || run.status == kOutOfMemoryStatus)
        return refused(refusal(RefusalReason::OverBudget));
    if (run.signal != 0)
        return refused(refusal(RefusalReason::ReaderSignal, run.signal, run.signalName));
    FittedSource result;
    if (run.status == 0 && decodeResult(run.out, frame, &result)) {
        if (!result.error.isEmpty())
            return refused(result.error, result.usageError);
        return result;
    }
    return refused(refusal(RefusalReason::ReaderExit, run.status));
}

std::optional<int> runDecodeChildIfAsked(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], kFlag) != 0)
        return std::nullopt;
    // HINT REQUEST CPU-SECONDS ADDRESS-SPACE-MIB
    if (argc != 6)
        return 2;
    QSize frame;
    FitRequest request;
    DecodeBudget budget;
    budget.cpuSeconds = atoi(argv[4]);
    budget.addressSpaceMiB = atoll(argv[5]);
    if (!decodeRequest(argv[3], &frame, &request) || budget.cpuSeconds <= 0 ||
        budget.addressSpaceMiB <= 0)
        return 2;
    const QByteArray hint = argv[2] == QByteArrayView("-") ? QByteArray() : QByteArray(argv[2]);
    endChild(decodeChild(hint, frame, request, budget));
}
