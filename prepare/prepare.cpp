/*
 * Takes a picture from its path to a reduced palette image and measures the loss. The isolated
 * reader delivers the fitted picture, reduceForDevice chooses between keeping its colours and
 * quantizing them, and two differences are computed from the outcome. A reading error or an empty
 * reduction returns early, with the error set and the differences not computed.
 */
#include "prepare.h"

#include "device_palette.h"
#include "fitted_source.h"
#include "protocol.h"
#include "quantize.h"
#include "sandbox.h"

#include <optional>
#include <system_error>
#include <thread>

IndexedImage reduceForDevice(const RgbImage &fitted, float ditheringLevel, bool *passedThrough,
                             float smoothLevel)
{
    // A list of exact colours is not enough: if two of them share a key, the picture is quantized
    // like any other.
    if (const auto colours = exactColours(fitted); colours && keysDistinct(*colours)) {
        if (passedThrough)
            *passedThrough = true;
        return indexExactly(fitted, *colours);
    }
    if (passedThrough)
        *passedThrough = false;
    std::vector<Rgb8> palette = quantizePalette(fitted);
    if (palette.empty())
        return {};
    return remap(fitted, separateKeys(palette), ditheringLevel, smoothLevel);
}

PreparedPicture preparePicture(const QString &path, const PrepareOptions &options)
{
    PreparedPicture result;
    const QSize frame(protocol::kImageWidth, protocol::kImageHeight);
    FittedSource source = readAndFitIsolated(path, frame, options.fit);
    if (!source.error.isEmpty()) {
        result.error = source.error;
        result.usageError = source.usageError;
        return result;
    }
    result.plan = source.plan;
    result.fitted = std::move(source.fitted);
    result.image = reduceForDevice(result.fitted, options.dither ? kDitheringLevel : 0.0f,
                                   &result.passedThrough);
    if (result.image.indices.empty()) {
        result.error = about(path, refusal(RefusalReason::NoMemoryForColours));
        return result;
    }
    const RgbImage reduced = result.image.toRgb();
    // The two figures are independent and together take about as long as the
    // reduction itself: side by side where a second core is free.
    std::optional<std::thread> other;
    // The thread writes only result.independent while this one writes result.difference; both just
    // read reduced. If no thread can start, the figure is computed here.
    try {
        other.emplace([&] { result.independent = difference(source.independent, reduced); });
    } catch (const std::system_error &) {
        result.independent = difference(source.independent, reduced);
    }
    result.difference = difference(result.fitted, reduced);
    // Joined before returning, since the thread uses locals by reference and destroying a joinable
    // std::thread ends the program.
    if (other)
        other->join();
    return result;
}
