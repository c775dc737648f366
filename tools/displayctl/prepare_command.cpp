/*
 * Turns the arguments after the word prepare into options and two paths, has the picture prepared,
 * checks the result against the device's conversion and only then writes the PNG. Control runs
 * straight down runPrepare, and a step that fails reports and returns at once, so later steps can
 * rely on the earlier ones. Messages go to stderr under one prefix, and the exit status tells
 * wrong arguments (2) from a picture that failed (1).
 */
#include "prepare_command.h"

#include "device_view.h"
#include "png_output.h"
#include "prepare.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(const QString &text)
{
    // qPrintable points into a temporary that lives until the end of this statement, so the
    // pointer must not be kept for later use.
    std::fputs(qPrintable(QStringLiteral("displayctl: ") + text + QLatin1Char('\n')), stderr);
}

// Returns the status itself, so that a caller can report and leave in one statement.
int usage(const QString &problem)
{
    say(problem);
    std::fputs("\nUsage:\n", stderr);
    std::fputs(kPrepareHelp, stderr);
    return kUsage;
}

// Decoders complain on stderr in their own words (libpng writes there
// itself); while a picture is read they are silenced, and the one message
// that names the file says what went wrong.
class QuietDecoders {
public:
    QuietDecoders() : m_saved(dup(STDERR_FILENO))
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // Redirecting the descriptor, not the FILE stream, also catches libraries that write
            // to stderr themselves. It holds for the whole process while the object lives.
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietDecoders()
    {
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    // A copy would restore and close the same descriptor a second time.
    QuietDecoders(const QuietDecoders &) = delete;
    QuietDecoders &operator=(const QuietDecoders &) = delete;

private:
    // Duplicate of the stderr found at construction, owned by this object; -1 if dup failed.
    int m_saved;
};

} // namespace

const char *const kPrepareHelp =
    "  displayctl prepare IN OUT.png [--fit cover|contain|stretch]\n"
    "                     [--background RRGGBB] [--no-dither]\n"
    "      Make any picture (PNG, JPEG, BMP, GIF, WebP, TIFF) into a 342 x 134 PNG\n"
    "      of at most 256 colours that the device shows exactly as written.\n"
    "      --fit cover     fill the frame, cropping the centre (the default)\n"
    "      --fit contain   the whole picture, on the background around it\n"
    "      --fit stretch   the whole picture in the whole frame\n"
    "      --background    under transparency and around a contained picture,\n"
    "                      as RRGGBB (default 000000, the panel's black)\n"
    "      --no-dither     no error diffusion (for logos of flat colours)\n";

int runPrepare(const QStringList &args)
{
    PrepareOptions options;
    QStringList files;
    // Options and paths may be mixed in any order, and a repeated option overrides the earlier
    // one.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--no-dither")) {
            options.dither = false;
        } else if (arg == QStringLiteral("--fit") || arg == QStringLiteral("--background")) {
            if (i + 1 >= args.size())
                return usage(arg + QStringLiteral(" needs a value"));
            // The next argument is taken whatever it looks like: "--fit --no-dither" makes
            // "--no-dither" the value, which the comparisons below refuse.
            const QString value = args[++i];
            if (arg == QStringLiteral("--fit")) {
                if (value == QStringLiteral("cover"))
                    options.fit = FitMode::Cover;
                else if (value == QStringLiteral("contain"))
                    options.fit = FitMode::Contain;
                else if (value == QStringLiteral("stretch"))
                    options.fit = FitMode::Stretch;
                else
                    return usage(
                        QStringLiteral("--fit is cover, contain or stretch, not '%1'").arg(value));
            } else {
                static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
                if (!hex.match(value).hasMatch())
                    return usage(QStringLiteral("--background is six hex digits RRGGBB, not '%1'")
                                     .arg(value));
                // The pattern has already limited the value to six hex digits, so the conversion
                // needs no check: FF8000 gives red 255, green 128, blue 0.
                options.background = QColor::fromRgb(value.toUInt(nullptr, 16));
            }
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return usage(QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            // Only two dashes mark an option; "-x" counts as a path.
            files.append(arg);
        }
    }
    if (files.size() != 2)
        return usage(QStringLiteral("prepare takes IN and OUT.png"));
    const QString &in = files[0];
    const QString &out = files[1];

    // The lambda bounds the silence: its return ends the life of quiet, so stderr is back before
    // say reports an error.
    const PreparedPicture prepared = [&] {
        const QuietDecoders quiet;
        return preparePicture(in, options);
    }();
    if (!prepared.error.isEmpty()) {
        say(prepared.error);
        return kFailed;
    }
    // Cheap, and the whole point: the device's own conversion gives back
    // every pixel.
    const RgbImage written = prepared.image.toRgb();
    // Compared before the output is opened, so a mismatch leaves an existing OUT as it was.
    if (deviceView(written) != written) {
        say(in + QStringLiteral(": the device would not show the result exactly; nothing written"));
        return kFailed;
    }
    QString error;
    if (!writeIndexedPng(prepared.image, out, &error)) {
        say(out + QStringLiteral(": cannot be written (%1)").arg(error));
        return kFailed;
    }
    say(QStringLiteral("%1: %2 colours%3; CIEDE2000 against the fitted input %4 per pixel, "
                       "%5 blurred")
            .arg(out)
            .arg(prepared.image.palette.size())
            .arg(prepared.passedThrough ? QStringLiteral(", pixels unchanged") : QString())
            .arg(prepared.difference.perPixel, 0, 'f', 2)
            .arg(prepared.difference.blurred, 0, 'f', 2));
    return kOk;
}
