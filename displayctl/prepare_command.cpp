#include "command_line.h"
#include "commands.h"
#include "device_view.h"
#include "output.h"
#include "png_output.h"
#include "prepare.h"
#include "write_file.h"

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

// Qt opens a file by its name in UTF-8, so a name that isn't UTF-8 can't
// reach it whole. Such a file is opened here, by its bytes, and the reader
// is given the descriptor's name under /proc/self/fd; messages get the name
// as given back. Left open across exec, for a reader that runs as a program.
class InputByBytes {
public:
    explicit InputByBytes(const QString &name) : m_name(name)
    {
        const std::string bytes = argumentBytes(name);
        if (QByteArray::fromStdString(bytes) == name.toUtf8())
            return;
        m_fd = ::open(bytes.c_str(), O_RDONLY);
        if (m_fd >= 0)
            m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }
    ~InputByBytes()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InputByBytes(const InputByBytes &) = delete;
    InputByBytes &operator=(const InputByBytes &) = delete;

    QString path() const { return m_path.isEmpty() ? m_name : m_path; }
    QString named(const QString &message) const
    {
        return m_path.isEmpty() ? message : QString(message).replace(m_path, m_name);
    }

private:
    QString m_name;
    QString m_path;
    int m_fd = -1;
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
    const std::string outBytes = argumentBytes(out);
    if (isStandardOutput(outBytes) && isatty(STDOUT_FILENO) == 1)
        return line.usageError(QStringLiteral("não escrevo a imagem PNG num terminal; "
                                              "redirecione a saída (> ARQUIVO.png)"));
    if (const std::string problem =
            outputProblem({argumentBytes(in)}, {{outBytes, OutputFormat::Png}});
        !problem.empty())
        return line.usageError(argumentFromBytes(problem));
    const InputByBytes input(in);
    const PreparedPicture prepared = [&] {
        const QuietDecoders quiet;
        return preparePicture(input.path(), options);
    }();
    if (!prepared.error.isEmpty())
        return fail(argumentBytes(input.named(prepared.error)));
    // Cheap, and the whole point: the device's own conversion gives back
    // every pixel.
    const RgbImage written = prepared.image.toRgb();
    if (deviceView(written) != written)
        return fail(argumentBytes(in + QStringLiteral(": o dispositivo não mostraria o resultado "
                                                      "exatamente; nada foi gravado")));
    const QByteArray png = indexedPng(prepared.image);
    if (png.isEmpty())
        return fail(outputLabel(outBytes) + ": o PNG não pôde ser codificado");
    if (const int error = writeOutput(outBytes, std::vector<std::uint8_t>(png.begin(), png.end()));
        error != 0)
        return fail(outputLabel(outBytes) + ": " + systemReason(error));
    writeError(argumentBytes(
        (argumentFromBytes(outputLabel(outBytes)) +
         QStringLiteral(": %1 cores%2; CIEDE2000 em relação à entrada ajustada: "
                        "%3 por pixel, %4 com desfoque")
             .arg(prepared.image.palette.size())
             .arg(prepared.passedThrough ? QStringLiteral(", pixels inalterados") : QString())
             .arg(twoDecimals(prepared.difference.perPixel),
                  twoDecimals(prepared.difference.blurred)))));
    return kExitDone;
}
