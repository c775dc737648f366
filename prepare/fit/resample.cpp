/*
 * Fits a picture held whole in memory to a frame by feeding its rows, top to bottom, to a
 * RowResampler. fitPicture gets a window from fitGeometry and passes it to fitWindow, which first
 * brings the source to 32-bit ARGB, because the resampler reads its rows as QRgb.
 */
#include "fit.h"

#include "row_resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Resampling the source's window onto the frame, row by row in
// row_resample.cpp: the planning is in fit.cpp.
namespace {

void fill(RgbImage &out, QColor background)
{
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        out.pixels[3 * i] = std::uint8_t(background.red());
        out.pixels[3 * i + 1] = std::uint8_t(background.green());
        out.pixels[3 * i + 2] = std::uint8_t(background.blue());
    }
}

} // namespace

RgbImage fitWindow(const QImage &source, const QRectF &window, const QRect &target, QSize frame,
                   QColor background, Resample resample)
{
    const QImage image = asArgb32(source);
    RowResampler resampler(image.size(), window, target, frame, background, resample);
    // When the resampler turns the window or target down, lastRow is below firstRow, no row is fed
    // and the result is plain background.
    for (int y = resampler.firstRow(); y <= resampler.lastRow(); ++y)
        resampler.addRow(y, reinterpret_cast<const QRgb *>(image.constScanLine(y)));
    return resampler.result();
}

RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background,
                    Resample resample)
{
    if (source.isNull() || frame.isEmpty()) {
        RgbImage out(frame.width(), frame.height());
        fill(out, background);
        return out;
    }
    const FitGeometry g = fitGeometry(source.size(), frame, mode);
    return fitWindow(source, QRectF(g.sourceX, g.sourceY, g.sourceWidth, g.sourceHeight), g.target,
                     frame, background, resample);
}
