/*
 * Turns one picture into a PNG that the device shows pixel for pixel. prepareCommand first checks
 * the options and the names, so a usage error found there ends it before anything is decoded. It
 * then has preparePicture read the input with stderr silenced, compares the result with the
 * device's view, encodes it, writes it, and reports the figures on stderr last. The InputByBytes
 * object has to live through the reading and the error message after it: the reader uses its path,
 * and the message needs the name put back.
 */
#include "command_line.h"
#include "commands.h"
#include "device_view.h"
#include "output.h"
#include "png_output.h"
#include "prepare.h"
#include "write_file.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Decoders complain on stderr in their own words (libpng writes there
// itself); while a picture is read they are silenced, and the one message
// that names the file says what went wrong.
class QuietDecoders {
public:
    // The copy is made before dup2 below, which closes what descriptor 2 stood for.
    QuietDecoders() : m_saved(dup(STDERR_FILENO))
    {
        // Filter rules hold for the whole process and stay set after the destructor, which gives
        // back only the descriptor.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        const int null = open("/dev/null", O_WRONLY);
        // When /dev/null can't be opened, stderr stays as it was and the reading goes on.
        if (null >= 0) {
            // Replaces the descriptor itself, so C code that writes to stderr without going
            // through Qt is silenced too.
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
    // A copy would restore and close the same saved descriptor a second time.
    QuietDecoders(const QuietDecoders &) = delete;
    QuietDecoders &operator=(const QuietDecoders &) = delete;

private:
    // Where stderr went before, or -1 when dup failed; the destructor then restores nothing.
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
        // Equal bytes mean that Qt can open the name itself: no descriptor is taken and path()
        // gives the name.
        if (QByteArray::fromStdString(bytes) == name.toUtf8())
            return;
        m_fd = ::open(bytes.c_str(), O_RDONLY);
        // After a failed open m_path stays empty, so the reader gets the name and meets the
        // failure itself.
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
        // With descriptor 5, "/proc/self/fd/5: reason" becomes "NAME: reason". The message is
        // copied first because replace works in place.
        return m_path.isEmpty() ? message : QString(message).replace(m_path, m_name);
    }

private:
    QString m_name;
    // Empty unless the file was opened here; path() and named() both go by that.
    QString m_path;
    // -1 while nothing is open, which the destructor tests before closing.
    int m_fd = -1;
};

// With a decimal comma, as displayctl's other figures.
QString twoDecimals(double value)
{
    // QString::number writes a point whatever the locale, so the replacement finds it: 1.236 gives
    // "1,24".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The values an option takes, each with what it means.
template <typename T> struct Choice {
    // Kept to ASCII, since names() and lookUp() read it as Latin-1.
    const char *name;
    T value;
};

// lookUp() and the error message both read this table, so a new row is accepted and listed at
// once; the help text of --fit spells the names out and has to be changed by hand.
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
constexpr Choice<Resample> kResamplings[] = {{"srgb", Resample::Stored},
                                             {"linear", Resample::Linear},
                                             {"mitchell", Resample::Mitchell}};

// "a, b ou c"
template <typename T, std::size_t N> QString names(const Choice<T> (&choices)[N])
{
    QStringList all;
    for (const auto &c : choices)
        all.append(QString::fromLatin1(c.name));
    // Taken off the list so that it can follow "ou": kFits gives "auto, cover, contain ou
    // stretch".
    const QString last = all.takeLast();
    return all.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + last;
}

template <typename T, std::size_t N>
std::optional<T> lookUp(const Choice<T> (&choices)[N], const QString &value)
{
    // The whole value must match, case included: "Cover" or an empty value gives nullopt, which
    // callers turn into a usage error.
    for (const auto &c : choices)
        if (value == QLatin1String(c.name))
            return c.value;
    return std::nullopt;
}

// X,Y,W,H in whole or decimal source pixels.
std::optional<QRectF> parseCrop(const QString &text)
{
    // The comma parts the numbers, so decimals need a point: "10,20,300.5,150" has four parts,
    // while "10,20,300,5,150" has five and is refused.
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
    // Signs and zero sizes are left to the caller, which has its own message for them.
    return QRectF(v[0], v[1], v[2], v[3]);
}

} // namespace

int prepareCommand(const QStringList &arguments)
{
    const QCommandLineOption fit(
        QStringLiteral("fit"),
        QStringLiteral("auto (padrão) escolhe contain para gráficos e para o que cover cortaria "
                       "em mais de um terço, cover para o resto; cover preenche o quadro e corta, "
                       "contain põe bordas, stretch deforma."),
        QStringLiteral("auto|cover|contain|stretch"), QStringLiteral("auto"));
    // Has no default value, unlike --fit, --resample and --background: isSet() below must tell a
    // side that was asked for from none.
    const QCommandLineOption gravity(
        QStringLiteral("gravity"),
        QStringLiteral("Onde cover guarda a janela e contain põe a imagem (padrão: cover segue o "
                       "conteúdo, contain centra): ") +
            names(kGravities) + QStringLiteral("."),
        QStringLiteral("LADO"));
    const QCommandLineOption crop(
        QStringLiteral("crop"),
        QStringLiteral("Usa só este retângulo da imagem, em pixels da imagem de entrada; o "
                       "--fit ajusta-o ao quadro."),
        QStringLiteral("X,Y,L,A"));
    const QCommandLineOption resample(
        QStringLiteral("resample"),
        QStringLiteral("Como os pixels se reduzem: srgb (padrão: média dos valores gravados; "
                       "linhas finas e texto ficam escuros), linear (média em luz linear), "
                       "mitchell (filtro cúbico, mais nítido)."),
        QStringLiteral("srgb|linear|mitchell"), QStringLiteral("srgb"));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("Cor das bordas e sob a transparência (padrão 000000, o preto)."),
        QStringLiteral("RRGGBB"), QStringLiteral("000000"));
    const QCommandLineOption noDither(
        QStringLiteral("no-dither"),
        QStringLiteral("Sem difusão de erro (para logotipos de cores chapadas)."));
    // Every option read below has to be in this list, or the parser doesn't know it.
    CommandLine line(QStringLiteral("prepare"), QStringLiteral("ENTRADA SAÍDA.png"),
                     QStringLiteral("Faz de qualquer imagem (PNG, JPEG, BMP, GIF, WebP, TIFF, SVG) "
                                    "um PNG de 342 x 134 com até 256 cores\nque o dispositivo "
                                    "mostra exatamente como gravado. A última linha em stderr "
                                    "diz\ncomo a imagem foi ajustada e o que foi cortado, quantas "
                                    "cores ela usa e a\ndistância (CIEDE2000) da imagem ajustada "
                                    "ao quadro e da média simples da mesma\njanela, por pixel e "
                                    "com desfoque."),
                     {fit, gravity, crop, resample, background, noDither}, 2, 2);
    // A status means the command ends here; without one the parsed values can be read.
    if (const auto status = line.parse(arguments))
        return *status;

    PrepareOptions options;
    // Without --fit this is the option's default, "auto", which passes through the same table as a
    // typed value.
    const QString mode = line.parser().value(fit);
    if (const auto chosen = lookUp(kFits, mode))
        options.fit.mode = *chosen;
    else
        return line.usageError(
            QStringLiteral("--fit é %1, não '%2'").arg(names(kFits), mode));
    // When the option is absent the field keeps the value PrepareOptions gives it. By the help
    // text that is not the same as "center": cover then follows the content.
    if (line.parser().isSet(gravity)) {
        const QString side = line.parser().value(gravity);
        if (const auto chosen = lookUp(kGravities, side))
            options.fit.gravity = *chosen;
        else
            return line.usageError(
                QStringLiteral("--gravity é %1, não '%2'").arg(names(kGravities), side));
    }
    if (line.parser().isSet(crop)) {
        const QString text = line.parser().value(crop);
        const auto rect = parseCrop(text);
        if (!rect)
            return line.usageError(
                QStringLiteral("--crop quer X,Y,L,A: quatro números separados por vírgulas, "
                               "não '%1'")
                    .arg(text));
        // The picture's size isn't known yet, so only what is wrong for any picture is refused:
        // "0,0,0,10" for its width, "-1,0,5,5" for its X. "0,0,5,5" passes.
        if (!(rect->width() > 0) || !(rect->height() > 0) || rect->x() < 0 || rect->y() < 0)
            return line.usageError(
                QStringLiteral("--crop quer X e Y de 0 em diante e largura e altura positivas, "
                               "não '%1'")
                    .arg(text));
        options.fit.crop = rect;
    }
    const QString method = line.parser().value(resample);
    if (const auto chosen = lookUp(kResamplings, method))
        options.fit.resample = *chosen;
    else
        return line.usageError(
            QStringLiteral("--resample é %1, não '%2'").arg(names(kResamplings), method));
    const QString colour = line.parser().value(background);
    // Asks for all six digits, so short forms such as "fff", a leading "#" and colour names are
    // refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(colour).hasMatch())
        return line.usageError(
            QStringLiteral("--background quer seis dígitos hexadecimais RRGGBB, não '%1'")
                .arg(colour));
    // Read in base 16, "ff8000" gives red 255, green 128 and blue 0. fromRgb ignores the alpha
    // bits, so the colour is opaque.
    options.fit.background = QColor::fromRgb(colour.toUInt(nullptr, 16));
    // The option switches dithering off, hence the negation.
    options.dither = !line.parser().isSet(noDither);

    const QString in = line.positional().at(0);
    const QString out = line.positional().at(1);
    // The output is handled by its own bytes from here on, as its name need not be UTF-8.
    const std::string outBytes = argumentBytes(out);
    // Only an output that goes to stdout is held back; a named file is written whatever stdout is.
    if (isStandardOutput(outBytes) && isatty(STDOUT_FILENO) == 1)
        return line.usageError(QStringLiteral("não escrevo a imagem PNG num terminal; "
                                              "redirecione a saída (> ARQUIVO.png)"));
    // An empty string means no problem. Asked before the input is decoded, so a bad pair of names
    // costs no work.
    if (const std::string problem =
            outputProblem({argumentBytes(in)}, {{outBytes, OutputFormat::Png}});
        !problem.empty())
        return line.usageError(argumentFromBytes(problem));
    const InputByBytes input(in);
    // The lambda bounds the silence: its end gives stderr back before any message below is
    // written, and the result outlives it.
    const PreparedPicture prepared = [&] {
        const QuietDecoders quiet;
        return preparePicture(input.path(), options);
    }();
    // A mistake in how the command was called is reported as one, apart from a picture that
    // couldn't be prepared.
    if (prepared.usageError)
        return line.usageError(prepared.error);
    if (!prepared.error.isEmpty())
        return fail(argumentBytes(input.named(prepared.error)));
    // Cheap, and the whole point: the device's own conversion gives back
    // every pixel.
    const RgbImage written = prepared.image.toRgb();
    // Compared before the output is opened, so a mismatch leaves an existing file as it was.
    if (deviceView(written) != written)
        return fail(argumentBytes(in + QStringLiteral(": o dispositivo não mostraria o resultado "
                                                      "exatamente; nada foi gravado")));
    const QByteArray png = indexedPng(prepared.image);
    // An empty array stands for a failed encoding; testing it here keeps an empty file from being
    // written.
    if (png.isEmpty())
        return fail(outputLabel(outBytes) + ": o PNG não pôde ser codificado");
    if (const int error = writeOutput(outBytes, std::vector<std::uint8_t>(png.begin(), png.end()));
        error != 0)
        return fail(outputLabel(outBytes) + ": " + systemReason(error));
    // Goes to stderr, since stdout may be carrying the picture, and only after the write
    // succeeded. The single values fill %1 to %3, the last of them empty unless the pixels passed
    // unchanged; the four-value call then fills %4 to %7 together.
    writeError(argumentBytes(
        (argumentFromBytes(outputLabel(outBytes)) +
         QStringLiteral(": %1; %2 cores%3; CIEDE2000 em relação à entrada ajustada: "
                        "%4 por pixel, %5 com desfoque; à média simples da janela: "
                        "%6 por pixel, %7 com desfoque")
             .arg(describeFit(prepared.plan))
             .arg(prepared.image.palette.size())
             .arg(prepared.passedThrough ? QStringLiteral(", pixels inalterados") : QString())
             .arg(twoDecimals(prepared.difference.perPixel),
                  twoDecimals(prepared.difference.blurred),
                  twoDecimals(prepared.independent.perPixel),
                  twoDecimals(prepared.independent.blurred)))));
    return kExitDone;
}
