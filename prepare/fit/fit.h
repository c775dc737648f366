#pragma once

#include "refusal.h"
#include "rgb_image.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

enum class FitMode {
    Auto,    // contain for graphics and for what cover would cut by more than a third, else cover
    Cover,   // fills the frame, the rest of the picture cut off
    Contain, // the whole picture, on the background around it
    Stretch, // the whole picture in the whole frame, proportions changed
};

// Where cover keeps its window and contain puts the picture; Content places
// the cover window where the detail, the saturated colours and the skin are.
enum class Gravity {
    Content,
    Center,
    North,
    South,
    East,
    West,
    NorthEast,
    NorthWest,
    SouthEast,
    SouthWest,
};

// How the source pixels that a frame pixel covers are combined.
// Stored is the default: thin lines and text keep their contrast, and on
// photos it does as well as Linear (docs/performance.md).
enum class Resample {
    Stored,   // area average of the stored sRGB values, as most tools do
    Linear,   // area average in linear light
    Mitchell, // Mitchell and Netravali's cubic (B = C = 1/3) on the stored values, clamped
};

struct FitRequest {
    FitMode mode = FitMode::Auto;
    Gravity gravity = Gravity::Content;
    // The part of the picture to use, in source pixels; the mode then fits
    // that part as if it were the picture.
    std::optional<QRectF> crop;
    QColor background = Qt::black;
    Resample resample = Resample::Stored;
};

// What a picture looks like to the automatic choices.
struct PictureTraits {
    bool transparentBorder = false; // transparency reaches the border
    double dominantShare = 0; // share of the pixels in the 8 commonest colours (5 bits a channel)
    double flatShare = 0;     // share of the pixels equal to their right and lower neighbours
    bool twoTone = false;     // nearly all pixels near black or near white, like a QR code
    bool graphic() const;
};

PictureTraits pictureTraits(const QImage &source);

// Which part of the source lands where in the frame, all in pixels that may
// be fractional.
struct FitPlan {
    FitMode mode = FitMode::Cover; // the one used: Cover, Contain or Stretch
    Resample resample = Resample::Stored;
    bool graphic = false;
    QRectF window; // the source rectangle scaled onto target
    QRect target;
    double cutWidth = 0, cutHeight = 0; // shares of the (cropped) picture left out
};

// The plan for source in frame. crop, when set, must lie inside the source
// (checkCrop).
FitPlan planFit(const QImage &source, QSize frame, const FitRequest &request);
// The same for a source known only by its size and traits: Content gravity
// then keeps the centre.
FitPlan planFit(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request);

// The plan for a picture that is never whole in memory (read row by row):
// the pixels planFit reads of a picture of that size are gathered as its
// rows pass, and the plan from them is the one planFit makes of the whole
// picture. About a million pixels for the largest pictures.
class PlanSamples {
public:
    PlanSamples(QSize size, const FitRequest &request);
    // Row y, 32-bit ARGB (non-premultiplied) pixels; rows in any order.
    void takeRow(int y, const QRgb *line);
    // Once every row has passed.
    FitPlan plan(QSize frame) const;

private:
    QSize m_size;
    FitRequest m_request;
    std::vector<QPoint> m_reads;           // in the order the planning reads them
    std::vector<std::uint32_t> m_rowStart; // each row's first entry in m_byRow
    std::vector<std::uint32_t> m_byRow;    // indices into m_reads, by row
    std::vector<QRgb> m_values;            // for each entry of m_reads
};

// Empty when crop lies inside a picture of the given size with a positive
// size, otherwise what is wrong.
Refusal checkCrop(const QRectF &crop, QSizeF source);

// The source in the 32-bit format that the fit reads pixel by pixel; a copy
// only when it is in another format.
QImage asArgb32(const QImage &source);

// Resampling (resample.cpp). The library call for any window of the source: window (source pixels)
// scaled onto target (frame pixels) with the given resampling, transparency
// composed over background, the rest of the frame background.
RgbImage fitWindow(const QImage &source, const QRectF &window, const QRect &target, QSize frame,
                   QColor background, Resample resample);

// The old fixed geometry: cover keeps the centre.
struct FitGeometry {
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    QRect target;
};

FitGeometry fitGeometry(QSize source, QSize frame, FitMode mode);

// The picture fitted to frame with fitGeometry's centred window: each frame
// pixel the average of the exact source area it covers, in linear light
// unless told otherwise. A source of the frame's size is copied unchanged
// (after the composition).
RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background,
                    Resample resample = Resample::Linear);
