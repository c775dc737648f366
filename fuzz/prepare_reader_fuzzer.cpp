// Any file handed to displayctl prepare, at full size: the cheap checks on
// its bytes, Qt's image plugins and the fit, as the confined child runs them
// (decodeAndFit), with the program's own pixel and allocation limits. Either
// the picture is refused with a reason, or it comes out fitted to the frame.
//
// The child's budget (DecodeBudget: 5 s of CPU, 1 GiB of address space) is
// the fuzzer's too, with the sanitizers' overhead (they and the coverage make
// a decode about five times slower): tools/fuzz.sh runs every target with
// -timeout=30 and -rss_limit_mb=2048, so an input that would run the child
// out of its budget is a finding (a timeout or an out-of-memory), where the
// program would only refuse it. The largest picture decoded whole, 40
// megapixels, takes about 1.3 s unsanitized; the largest PNG read by rows,
// 100 megapixels, about 1.2 s (2 s at 16 bits a sample).
#include "fuzz_check.h"
#include "sandbox.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>

namespace {

const QSize kFrame(342, 134);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plugins are found through the application's library paths.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    FitRequest request;
    request.mode = FitMode::Contain;
    request.background = QColor(0, 0, 0);
    const FittedSource result = decodeAndFit(bytes, QByteArray(), kFrame, request);
    if (result.fitted.pixels.empty()) {
        FUZZ_CHECK(!result.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.error.isEmpty());
    FUZZ_CHECK(result.fitted.width == kFrame.width() && result.fitted.height == kFrame.height());
    FUZZ_CHECK(result.fitted.pixels.size() == result.fitted.pixelCount() * 3);
    return 0;
}
