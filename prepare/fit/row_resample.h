#pragma once

#include "fit.h"
#include "rgb_image.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>

#include <vector>

// The fit's resampling fed one source row at a time, top to bottom, so that a
// picture read row by row is never whole in memory: each row is narrowed to
// the target's width at once and added into the output rows that draw on it.
// fitWindow feeds it the rows of a whole picture, so both give the same
// bytes.
class RowResampler {
public:
    // window (source pixels) of a source of sourceSize scaled onto target
    // (frame pixels), transparency composed over background, the rest of the
    // frame background.
    RowResampler(QSize sourceSize, const QRectF &window, const QRect &target, QSize frame,
                 QColor background, Resample resample);

    // The source rows it reads; none when lastRow() < firstRow().
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    // Whether the window is the target's size on whole pixels, and the rows
    // are copied as they are, never narrowed.
    bool copies() const { return m_copy; }
    // Row y of the source, 32-bit ARGB (non-premultiplied) pixels; every row
    // from firstRow to lastRow, in order.
    void addRow(int y, const QRgb *line);
    // The same in two steps: the row narrowed to the target's width (3 floats
    // a pixel, valid until the next call), then added down. A row narrowed by
    // another resampler of the same columns may be added.
    const float *narrowRow(const QRgb *line);
    void addNarrowed(int y, const float *narrowed);
    // The frame, once the last row is in.
    RgbImage result() const;

    // The source pixels that one frame pixel draws on and with what weights.
    struct Span {
        int first = 0;
        std::vector<float> weights;
        int last() const { return first + int(weights.size()) - 1; }
    };
    // [start, start + length) of a source axis of sourceSize pixels over count
    // frame pixels.
    static std::vector<Span> spans(Resample resample, double start, double length, int count,
                                   int sourceSize);
    // Pixels from..to of a row composed over the background, as linear light
    // or as stored values (0 to 255), 3 floats a pixel.
    static void composeRow(const QRgb *line, int from, int to, QColor background, bool linear,
                           float *out);

private:
    void addCopied(int y, const QRgb *line);

    RgbImage m_out;
    QRect m_target;
    QColor m_background;
    bool m_linear = false;
    bool m_copy = false; // the window is the target's size on whole pixels: nothing to scale
    QPoint m_copyOrigin;
    int m_firstRow = 0, m_lastRow = -1, m_firstColumn = 0, m_lastColumn = -1;
    std::vector<Span> m_columns, m_rows;
    std::vector<float> m_line, m_narrow, m_sums;
    int m_openRow = 0; // the first output row not yet complete
};
