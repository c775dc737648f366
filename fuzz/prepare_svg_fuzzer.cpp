// Any bytes handed to displayctl prepare as SVG: our checks either refuse
// them with a reason or hand Qt SVG a document that it draws at the frame's
// size within bounds, whatever the window.
#include "fit.h"
#include "fuzz_check.h"
#include "svg_reader.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>

namespace {

const QSize kFrame(342, 134);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text is drawn with Qt's fonts, which need a Gui application; no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SvgDocument svg =
        parseSvg(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!svg.error.isEmpty()) {
        FUZZ_CHECK(svg.content.isEmpty());
        return 0;
    }
    FUZZ_CHECK(svg.size.width() > 0 && svg.size.height() > 0);
    FitRequest request;
    request.gravity = Gravity::Center;
    const FitPlan plan = planFit(svg.size, PictureTraits(), kFrame, request);
    const QImage image = renderSvg(svg, plan.window, plan.target, kFrame);
    FUZZ_CHECK(image.size() == kFrame);
    return 0;
}
