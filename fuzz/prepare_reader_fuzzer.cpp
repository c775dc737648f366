// Any file handed to displayctl prepare: Qt's image plugins either decode it
// upright and within bounds, or it is refused with a message naming the file,
// and a decoded one fits the frame.
#include "fit.h"
#include "fuzz_check.h"
#include "scratch_file.h"
#include "source_reader.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace {

const QSize kFrame(342, 134);
// A 40-byte GIF or XBM may claim 100 megapixels, which costs seconds to decode
// and fit by design (25 s under the sanitizers), not by fault. Below this the
// same code paths run, and each input stays far inside the fuzzer's timeout.
constexpr qint64 kFuzzMaxPixels = 4'000'000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plugins are found through the application's library paths.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = QString::fromStdString(writeScratchFile(data, size));
    const SourcePicture source = readSourcePicture(path, kFrame, FitMode::Cover, kFuzzMaxPixels);
    if (source.image.isNull()) {
        FUZZ_CHECK(!source.error.isEmpty());
        FUZZ_CHECK(source.error.contains(path));
        return 0;
    }
    FUZZ_CHECK(source.error.isEmpty());
    FUZZ_CHECK(qint64(source.image.width()) * source.image.height() <= kFuzzMaxPixels);
    const RgbImage fitted = fitPicture(source.image, kFrame, FitMode::Contain, QColor(0, 0, 0));
    FUZZ_CHECK(fitted.width == kFrame.width() && fitted.height == kFrame.height());
    FUZZ_CHECK(fitted.pixels.size() == fitted.pixelCount() * 3);
    return 0;
}
