/*
 * Writes the choices for a picture as key=value words parted by spaces, and reads them back. Both
 * directions take the fits' names from one table, so a mode is read as it is spelled. Reading is
 * strict about the words it knows: one malformed value makes the whole line unusable. The order of
 * the words does not matter, and a repeated word replaces the one before.
 */
#include "prepare_choices.h"

#include <QStringList>

#include <cmath>

namespace {

struct FitName {
    FitMode mode;
    const char *name;
};

// choicesText searches this table by mode and parseChoices by name; a mode left out would be
// written as an empty fit= and then refused on reading.
constexpr FitName kFitNames[] = {
    {FitMode::Auto, "auto"},
    {FitMode::Cover, "cover"},
    {FitMode::Contain, "contain"},
    {FitMode::Stretch, "stretch"},
};

QString number(double value)
{
    // Not the locale's: the line is read back by this program.
    return QString::number(value, 'g', 12);
}

std::optional<QRectF> parseFrame(const QString &text)
{
    // Empty parts are kept, so 0,,300,200 has four parts and fails at the number instead; 0,0,300
    // has three and fails here.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    // The corner may be 0 but not negative. Whether the frame lies within the picture can't be
    // checked here, where the picture's size is unknown.
    if (values[0] < 0 || values[1] < 0 || values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace

QString choicesText(const PrepareSettings &settings)
{
    QString text = QStringLiteral("fit=");
    for (const FitName &fit : kFitNames)
        if (fit.mode == settings.mode)
            text += QLatin1String(fit.name);
    if (settings.mode == FitMode::Cover && settings.frame)
        text += QStringLiteral(" frame=%1,%2,%3,%4")
                    .arg(number(settings.frame->x()), number(settings.frame->y()),
                         number(settings.frame->width()), number(settings.frame->height()));
    text += QStringLiteral(" background=") + settings.background.name(QColor::HexRgb);
    text += QStringLiteral(" dither=") + (settings.dither ? QLatin1Char('1') : QLatin1Char('0'));
    return text;
}

std::optional<PrepareSettings> parseChoices(const QString &text)
{
    PrepareSettings settings;
    bool fit = false, background = false, dither = false;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // Catches both a word without the sign (-1) and one that starts with it (0), such as
        // =cover.
        if (equals <= 0)
            return std::nullopt;
        const QString key = word.left(equals);
        const QString value = word.mid(equals + 1);
        if (key == QStringLiteral("fit")) {
            // Cleared first, so a second fit with an unknown name is refused even after a good
            // one.
            fit = false;
            for (const FitName &name : kFitNames)
                if (value == QLatin1String(name.name)) {
                    settings.mode = name.mode;
                    fit = true;
                }
            if (!fit)
                return std::nullopt;
        } else if (key == QStringLiteral("frame")) {
            settings.frame = parseFrame(value);
            if (!settings.frame)
                return std::nullopt;
        } else if (key == QStringLiteral("background")) {
            // #RRGGBB only: a name or #RGB is no line this program wrote.
            const QColor colour = QColor::fromString(value);
            if (value.size() != 7 || !value.startsWith(QLatin1Char('#')) || !colour.isValid())
                return std::nullopt;
            settings.background = colour;
            background = true;
        } else if (key == QStringLiteral("dither")) {
            if (value != QStringLiteral("0") && value != QStringLiteral("1"))
                return std::nullopt;
            settings.dither = value == QStringLiteral("1");
            dither = true;
        }
    }
    if (!fit || !background || !dither)
        return std::nullopt;
    // The frame is cover's alone.
    if (settings.mode != FitMode::Cover)
        settings.frame.reset();
    return settings;
}
