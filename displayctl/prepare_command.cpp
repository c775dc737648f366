#include "command_line.h"
#include "commands.h"
#include "device_view.h"
#include "output.h"
#include "png_output.h"
#include "prepare.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace {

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
    QuietDecoders(const QuietDecoders &) = delete;
    QuietDecoders &operator=(const QuietDecoders &) = delete;

private:
    int m_saved;
};

// With a decimal comma, as displayctl's other figures.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

int prepareCommand(const QStringList &arguments)
{
    const QCommandLineOption fit(
        QStringLiteral("fit"),
        QStringLiteral("cover (padrão) corta o centro, contain põe bordas, stretch deforma."),
        QStringLiteral("cover|contain|stretch"), QStringLiteral("cover"));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("Cor das bordas e sob a transparência (padrão 000000, o preto)."),
        QStringLiteral("RRGGBB"), QStringLiteral("000000"));
    const QCommandLineOption noDither(
        QStringLiteral("no-dither"),
        QStringLiteral("Sem difusão de erro (para logotipos de cores chapadas)."));
    CommandLine line(QStringLiteral("prepare"), QStringLiteral("ENTRADA SAÍDA.png"),
                     QStringLiteral("Faz de qualquer imagem (PNG, JPEG, BMP, GIF, WebP, TIFF) um "
                                    "PNG de 342 x 134 com até 256 cores\nque o dispositivo "
                                    "mostra exatamente como gravado. A última linha em stderr "
                                    "diz\nquantas cores ele usa e a distância (CIEDE2000) da "
                                    "imagem ajustada ao quadro,\npor pixel e com desfoque."),
                     {fit, background, noDither}, 2, 2);
    if (const auto status = line.parse(arguments))
        return *status;

    PrepareOptions options;
    const QString mode = line.parser().value(fit);
    if (mode == QStringLiteral("cover"))
        options.fit = FitMode::Cover;
    else if (mode == QStringLiteral("contain"))
        options.fit = FitMode::Contain;
    else if (mode == QStringLiteral("stretch"))
        options.fit = FitMode::Stretch;
    else
        return line.usageError(
            QStringLiteral("--fit é cover, contain ou stretch, não '%1'").arg(mode));
    const QString colour = line.parser().value(background);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(colour).hasMatch())
        return line.usageError(
            QStringLiteral("--background quer seis dígitos hexadecimais RRGGBB, não '%1'")
                .arg(colour));
    options.background = QColor::fromRgb(colour.toUInt(nullptr, 16));
    options.dither = !line.parser().isSet(noDither);

    const QString in = line.positional().at(0);
    const QString out = line.positional().at(1);
    const PreparedPicture prepared = [&] {
        const QuietDecoders quiet;
        return preparePicture(in, options);
    }();
    if (!prepared.error.isEmpty())
        return fail(prepared.error.toStdString());
    // Cheap, and the whole point: the device's own conversion gives back
    // every pixel.
    const RgbImage written = prepared.image.toRgb();
    if (deviceView(written) != written)
        return fail((in + QStringLiteral(": o dispositivo não mostraria o resultado exatamente; "
                                         "nada foi gravado"))
                        .toStdString());
    QString error;
    if (!writeIndexedPng(prepared.image, out, &error))
        return fail((out + QStringLiteral(": ") + error).toStdString());
    writeError(
        (out + QStringLiteral(": %1 cores%2; CIEDE2000 em relação à entrada ajustada: "
                              "%3 por pixel, %4 com desfoque")
                   .arg(prepared.image.palette.size())
                   .arg(prepared.passedThrough ? QStringLiteral(", pixels inalterados") : QString())
                   .arg(twoDecimals(prepared.difference.perPixel),
                        twoDecimals(prepared.difference.blurred)))
            .toStdString());
    return kExitDone;
}
