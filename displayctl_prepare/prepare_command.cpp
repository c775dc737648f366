/*
 * Carries out one prepare command from its arguments to its exit status. The options are read into
 * PrepareOptions, the names are checked, the picture is prepared, compared with what the device
 * would show, encoded and written. Each step returns at once when it fails, so the output is
 * touched only after all the earlier ones have passed. Mistakes in the arguments end in
 * usageError, other failures in fail. The closing summary goes through writeError, apart from the
 * PNG that may be on standard output.
 */
#include "command_line.h"
#include "commands.h"
#include "device_view.h"
#include "displayctl_texts.h"
#include "output.h"
#include "png_output.h"
#include "prepare.h"
#include "prepare_input.h"
#include "prepare_texts.h"
#include "write_file.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// In the user's LC_NUMERIC, as displayctl's other figures.
std::string twoDecimals(double value)
{
    return decimal(value, 2);
}

QString format(const char *english, const QString &value)
{
    return QString::fromStdString(i18n::format(i18n::tr(english), argumentBytes(value).c_str()));
}

// How the picture was fitted and what was cut.
std::string fitSummary(const FitPlan &plan)
{
    const auto percent = [](double share) { return int(std::lround(share * 100)); };
    switch (plan.mode) {
    case FitMode::Cover:
        // 0.005 is the least share that percent rounds up to 1, so a message never says that 0 %
        // was cut: 0.004 gives 0.4, which rounds to 0, and counts as nothing cut. Width is asked
        // first, so a plan with both cuts tells only that one.
        if (plan.cutWidth >= 0.005)
            return i18n::format(i18n::tr(texts::kCoverCutWidth), percent(plan.cutWidth));
        if (plan.cutHeight >= 0.005)
            return i18n::format(i18n::tr(texts::kCoverCutHeight), percent(plan.cutHeight));
        return i18n::tr(texts::kCoverNothingCut);
    case FitMode::Contain:
        return i18n::tr(texts::kContainNothingCut);
    case FitMode::Stretch:
    case FitMode::Auto:
        break;
    }
    return i18n::tr(texts::kStretchNothingCut);
}

// The values an option takes, each with what it means.
template <typename T> struct Choice {
    // What the user types, compared exactly by lookUp and listed by names in messages.
    const char *name;
    T value;
};

// prepareCommand spells these names again in the value text of --fit, so a new entry has to be
// added there too. The same goes for kResamplings and --resample; the help of --gravity is built
// from its table.
constexpr Choice<FitMode> kFits[] = {{"auto", FitMode::Auto},
                                     {"cover", FitMode::Cover},
                                     {"contain", FitMode::Contain},
                                     {"stretch", FitMode::Stretch}};
constexpr Choice<Gravity> kGravities[] = {
    {"center", Gravity::Center},       {"north", Gravity::North},
    {"south", Gravity::South},         {"east", Gravity::East},
    {"west", Gravity::West},           {"northeast", Gravity::NorthEast},
    {"northwest", Gravity::NorthWest}, {"southeast", Gravity::SouthEast},
    {"southwest", Gravity::SouthWest}};
constexpr Choice<Resample> kResamplings[] = {
    {"srgb", Resample::Stored}, {"linear", Resample::Linear}, {"mitchell", Resample::Mitchell}};

// "a, b or c"
template <typename T, std::size_t N> QString names(const Choice<T> (&choices)[N])
{
    // The last name is taken off to stand after the "or": kResamplings gives "srgb, linear or
    // mitchell". An array has at least one element, so there is always a last one to take.
    QStringList all;
    for (const auto &c : choices)
        all.append(QString::fromLatin1(c.name));
    const QString last = all.takeLast();
    return QString::fromStdString(i18n::format(i18n::tr(texts::kChoiceList),
                                               all.join(QStringLiteral(", ")).toUtf8().constData(),
                                               last.toUtf8().constData()));
}

// The option is passed without its dashes, which the text adds: "--fit is auto, cover, contain or
// stretch, not 'fill'".
template <typename T, std::size_t N>
QString refused(const char *option, const Choice<T> (&choices)[N], const QString &typed)
{
    return QString::fromStdString(i18n::format(i18n::tr(texts::kChoiceRefused), option,
                                               names(choices).toUtf8().constData(),
                                               argumentBytes(typed).c_str()));
}

// Upper and lower case differ, so "Cover" finds nothing; the caller turns the empty result into a
// usage error.
template <typename T, std::size_t N>
std::optional<T> lookUp(const Choice<T> (&choices)[N], const QString &value)
{
    for (const auto &c : choices)
        if (value == QLatin1String(c.name))
            return c.value;
    return std::nullopt;
}

// X,Y,W,H in whole or decimal source pixels.
std::optional<QRectF> parseCrop(const QString &text)
{
    // Empty parts are kept, so a stray comma is noticed: "1,2,3,4," has five parts, and "1,2,3,"
    // has four of which the last is no number.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

} // namespace

int prepareCommand(const QStringList &arguments)
{
    const QCommandLineOption fit(QStringLiteral("fit"), trText(texts::kFitOption),
                                 QStringLiteral("auto|cover|contain|stretch"),
                                 QStringLiteral("auto"));
    const QCommandLineOption gravity(
        QStringLiteral("gravity"),
        QString::fromStdString(
            i18n::format(i18n::tr(texts::kGravityOption), names(kGravities).toUtf8().constData())),
        trText(texts::kGravityValue));
    const QCommandLineOption crop(QStringLiteral("crop"), trText(texts::kCropOption),
                                  trText(texts::kCropValue));
    const QCommandLineOption resample(QStringLiteral("resample"), trText(texts::kResampleOption),
                                      QStringLiteral("srgb|linear|mitchell"),
                                      QStringLiteral("srgb"));
    const QCommandLineOption background(QStringLiteral("background"),
                                        trText(texts::kBackgroundOption), QStringLiteral("RRGGBB"),
                                        QStringLiteral("000000"));
    const QCommandLineOption noDither(QStringLiteral("no-dither"), trText(texts::kNoDitherOption));
    CommandLine line(QStringLiteral("prepare"), trText(texts::kPrepareArguments),
                     trText(texts::kPrepareSummary),
                     {fit, gravity, crop, resample, background, noDither}, 2, 2);
    // What counts is whether there is a status, not its value: a status of 0 ends the command as
    // well.
    if (const auto status = line.parse(arguments))
        return *status;

    PrepareOptions options;
    const QString mode = line.parser().value(fit);
    if (const auto chosen = lookUp(kFits, mode))
        options.fit.mode = *chosen;
    else
        return line.usageError(refused("fit", kFits, mode));
    // --gravity and --crop have no default value, so they are read only when given, and otherwise
    // PrepareOptions keeps its own. The other options with a value have a default, which passes
    // through the same check as a typed one.
    if (line.parser().isSet(gravity)) {
        const QString side = line.parser().value(gravity);
        if (const auto chosen = lookUp(kGravities, side))
            options.fit.gravity = *chosen;
        else
            return line.usageError(refused("gravity", kGravities, side));
    }
    if (line.parser().isSet(crop)) {
        const QString text = line.parser().value(crop);
        const auto rect = parseCrop(text);
        if (!rect)
            return line.usageError(format(texts::kCropNeedsFour, text));
        // X and Y may be 0, but a width or height of 0 is refused. Whether the rectangle lies
        // inside the picture can't be told yet, because the picture hasn't been read.
        if (!(rect->width() > 0) || !(rect->height() > 0) || rect->x() < 0 || rect->y() < 0)
            return line.usageError(format(texts::kCropNeedsPositive, text));
        options.fit.crop = rect;
    }
    const QString method = line.parser().value(resample);
    if (const auto chosen = lookUp(kResamplings, method))
        options.fit.resample = *chosen;
    else
        return line.usageError(refused("resample", kResamplings, method));
    const QString colour = line.parser().value(background);
    // "#ffffff" as colour pickers and style sheets write it, or bare "ffffff".
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch rgb = hex.match(colour);
    if (!rgb.hasMatch())
        return line.usageError(format(texts::kBackgroundNeedsHex, colour));
    // Six hexadecimal digits always fit in the number, so the conversion needs no check: "#ff8000"
    // gives red 255, green 128 and blue 0. fromRgb ignores the alpha bits and makes the colour
    // opaque.
    options.fit.background = QColor::fromRgb(rgb.captured(1).toUInt(nullptr, 16));
    options.dither = !line.parser().isSet(noDither);

    const QString in = line.positional().at(0);
    const QString out = line.positional().at(1);
    const std::string outBytes = argumentBytes(out);
    if (isStandardOutput(outBytes) && standardOutputIsTerminal())
        return line.usageError(trText(texts::kNoPngOnTerminal));
    // Asked before the picture is read, so that a bad name costs no decoding and an output that is
    // the input file is refused while that file is still whole.
    if (const std::string problem =
            outputProblem({argumentBytes(in)}, {{outBytes, OutputFormat::Png}});
        !problem.empty())
        return line.usageError(argumentFromBytes(problem));
    // Has to live until preparePicture has returned: path() may name a descriptor that the
    // destructor closes. It is needed again to turn that name back for a message.
    const InputByBytes input(in);
    // The lambda bounds the life of quiet, so stderr is back before the messages below are
    // written; in the function's own scope it would swallow them.
    const PreparedPicture prepared = [&] {
        const QuietDecoders quiet;
        return preparePicture(input.path(), options);
    }();
    if (prepared.usageError)
        return line.usageError(refusalText(prepared.error, prepared.error.file));
    if (!prepared.error.isEmpty()) {
        // An error may name the file by its path(), such as a descriptor's name, which means
        // nothing to the user. named gives back what was typed, and "-" is then said in words.
        const QString file = input.named(prepared.error.file);
        return fail(argumentBytes(refusalText(
            prepared.error, file == QStringLiteral("-") ? trText(texts::kStandardInput) : file)));
    }
    // Cheap, and the whole point: the device's own conversion gives back
    // every pixel.
    const RgbImage written = prepared.image.toRgb();
    // Compared before encoding and writing, so a picture that the device would change leaves no
    // output behind.
    if (deviceView(written) != written)
        return fail(i18n::format(i18n::tr(texts::kNotExact), argumentBytes(in).c_str()));
    const QByteArray png = indexedPng(prepared.image);
    if (png.isEmpty())
        return fail(i18n::format(i18n::tr(texts::kPngNotEncoded), outputLabel(outBytes).c_str()));
    if (const int error = writeOutput(outBytes, std::vector<std::uint8_t>(png.begin(), png.end()));
        error != 0)
        return fail(outputLabel(outBytes) + ": " + systemReason(error));
    // The arguments follow the placeholders of kPrepareSummaryLine in order, and the size is cast
    // to int for its %d. The part on kept pixels is empty when they were not kept.
    writeError(i18n::format(i18n::tr(texts::kPrepareSummaryLine), outputLabel(outBytes).c_str(),
                            fitSummary(prepared.plan).c_str(), int(prepared.image.palette.size()),
                            prepared.passedThrough ? i18n::tr(texts::kPixelsKept) : "",
                            twoDecimals(prepared.difference.perPixel).c_str(),
                            twoDecimals(prepared.difference.blurred).c_str(),
                            twoDecimals(prepared.independent.perPixel).c_str(),
                            twoDecimals(prepared.independent.blurred).c_str()));
    return kExitDone;
}
