/*
 * Translates the prepare library's refusals by recognising their words. Each row of kRefusals
 * becomes a regular expression that captures an optional file name and the values in the sentence.
 * readerText takes the first row that matches, translates the values in turn, and has fill put
 * them into that row's translated text. Text that no row knows comes back unchanged, so a refusal
 * reworded in the library is still shown, in its own words.
 */
#include "prepare_texts.h"

#include "displayctl_texts.h"

#include <QRegularExpression>

#include <vector>

namespace {

struct Refusal {
    // Has to match the library's text exactly; a changed letter makes the row miss.
    const char *window; // the library's words, its arguments as %1, %2, ...
    // Looked up through trText, with a %s for each value in the order in which the library's words
    // give them.
    const char *english;
};

// The prepare library's refusals, word for word.
constexpr Refusal kRefusals[] = {
    {"arquivo não encontrado", texts::kFileNotFound},
    {"é uma pasta, não uma imagem", texts::kIsAFolder},
    {"sem permissão de leitura", texts::kNoReadPermission},
    {"arquivo vazio", texts::kEmptyFile},
    {"não é um arquivo comum", texts::kNotRegularFile},
    {"a entrada é maior que %1 MiB, o máximo que se lê", texts::kInputTooLarge},
    {"a entrada está vazia", texts::kInputEmpty},
    {"a entrada padrão é um terminal, não uma imagem", texts::kInputTerminal},
    {"a entrada não pôde ser lida (%1)", texts::kInputUnreadable},
    {"a entrada não terminou em %1 s", texts::kInputDidNotEnd},
    {"não é uma imagem num formato legível", texts::kUnreadableFormat},
    {"--crop quer largura e altura positivas", texts::kCropNeedsSize},
    {"--crop %1,%2,%3,%4 sai da imagem, que tem %5 x %6 pixels", texts::kCropOutside},
    {"o SVG tem mais de %1 MiB", texts::kSvgTooBig},
    {"o SVG não pôde ser desenhado", texts::kSvgNotDrawn},
    {"memória insuficiente para reduzir as cores", texts::kNoMemoryForColours},
    {"o leitor isolado não pôde ser iniciado (%1)", texts::kReaderNotStarted},
    {"o leitor de imagens falhou com esta imagem (sinal %1, %2)", texts::kReaderSignal},
    {"o leitor de imagens falhou com esta imagem (saída %1)", texts::kReaderExit},
    {"a imagem declara %1 x %2 pixels, que não cabem nos seus %3 bytes", texts::kDeclaresTooMuch},
    {"a imagem está incompleta: o arquivo termina antes dos pixels que ela declara",
     texts::kIncomplete},
    {"a imagem tem %1 x %2 pixels; lê-se no máximo %3 megapixels", texts::kTooManyPixels},
    {"a imagem exige mais tempo ou memória do que o permitido", texts::kOverBudget},
    {"a imagem tem %1 x %2 pixels; lê-se no máximo %3 pixels de lado", texts::kSideTooLong},
    {"a imagem exige mais tempo ou memória do que o permitido (um %1 de %2 x %3 pixels; lê-se "
     "até %4 megapixels nesse formato)",
     texts::kOverBudgetWhole},
    {"a imagem exige mais tempo ou memória do que o permitido (um JPEG de %1 varreduras de %2 x "
     "%3 pixels)",
     texts::kOverBudgetJpeg},
    {"a imagem exige mais tempo ou memória do que o permitido (um PNG de 16 bits de %1 x %2 "
     "pixels)",
     texts::kOverBudgetPng16},
    {"SVG comprimido (svgz) não é lido: descomprima-o antes com gunzip", texts::kSvgzNotRead},
    {"SVG é lido pelo seu próprio leitor", texts::kSvgOwnReader},
    {"a imagem não tem pixels", texts::kNoPixels},
    {"a imagem não pôde ser decodificada (%1)", texts::kNotDecoded},
    {"o SVG declara entidades (DTD), o que não se lê", texts::kSvgEntities},
    {"o SVG usa entidades não definidas", texts::kSvgUndefinedEntities},
    {"o SVG aninha elementos em mais de %1 níveis", texts::kSvgTooDeep},
    {"o SVG tem mais de %1 elementos", texts::kSvgTooManyElements},
    {"o SVG importa folhas de estilo de fora", texts::kSvgOutsideStyles},
    {"o SVG não é XML válido (linha %1: %2)", texts::kSvgNotXml},
    {"o SVG encadeia <use> em mais de %1 níveis", texts::kSvgUseTooDeep},
    {"o SVG desenharia mais de %1 elementos (<use> que se multiplicam)", texts::kSvgMultiplies},
    {"o SVG tem um <use> que se refere a si mesmo", texts::kSvgUseCycle},
    {"o SVG não pôde ser lido", texts::kSvgUnreadable},
    {"o SVG traz outro SVG dentro de si, o que não se lê", texts::kSvgNested},
    {"o SVG traz uma imagem recusada: %1", texts::kSvgRefusedPicture},
    {"o SVG traz imagens de mais de %1 megapixels ao todo", texts::kSvgPicturesTooLarge},
    {"a imagem não tem pixels (o tamanho do SVG não é válido)", texts::kSvgBadSize},
};

// "NAME: " (optional, greedy: a name may hold ": " itself), then the
// library's words with each %N standing for any text.
QRegularExpression pattern(const char *window)
{
    // One digit only, so a row can number its values up to %9.
    static const QRegularExpression argument(QStringLiteral("%[1-9]"));
    // The name is group 1 even when it takes no part, so the values start at group 2 in every
    // pattern.
    QString regex = QStringLiteral("^(?:(.*): )?");
    const QString words = QString::fromUtf8(window);
    qsizetype at = 0;
    for (auto it = argument.globalMatch(words); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The fixed words are escaped, as many hold brackets or points that a regular expression
        // would read as its own. The number after % is dropped: values are known by their place in
        // the sentence. "a entrada não terminou em %1 s" matches "foto.png: a entrada não terminou
        // em 5 s" with "foto.png" in group 1 and "5" in group 2.
        regex += QRegularExpression::escape(words.mid(at, match.capturedStart() - at)) +
                 QStringLiteral("(.*?)");
        at = match.capturedEnd();
    }
    // The closing anchor keeps a short refusal from taking a longer one that starts alike, such as
    // the time or memory refusal with and without its bracket.
    regex += QRegularExpression::escape(words.mid(at)) + QLatin1Char('$');
    // The dot must match line breaks too, since a file name or a value may hold one.
    return QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
}

// The translation with each %s replaced, in order, by the next value.
QString fill(const QString &text, const QStringList &values)
{
    QString out;
    qsizetype next = 0;
    // One pass over the translation only: a % inside an inserted value is never read as a marker.
    // With "10" and "20", "%s x %s" gives "10 x 20".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar kind = text.at(i + 1);
            if (kind == QLatin1Char('s')) {
                // A marker beyond the last value becomes empty text.
                out += next < values.size() ? values.at(next++) : QString();
                ++i;
                continue;
            }
            if (kind == QLatin1Char('%')) {
                // "%%" stands for one percent sign, as in printf; a % before any other character
                // is copied as it is.
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

} // namespace

QString readerText(const QString &error)
{
    // Built on the first call and kept, as compiling the whole table for each message would be
    // waste. Entry i belongs to kRefusals[i], so both must keep the same order.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> all;
        for (const Refusal &refusal : kRefusals)
            all.push_back(pattern(refusal.window));
        return all;
    }();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Rows are tried from the top and the first match decides, so the order of the table
        // matters where two rows could fit.
        const QRegularExpressionMatch match = patterns[i].match(error);
        if (!match.hasMatch())
            continue;
        // A value may be a refusal itself (the reason a picture inside an SVG
        // was refused for).
        QStringList values = match.capturedTexts().mid(2);
        // A plain value such as "5" matches no row and comes back as it was. A value is shorter
        // than the text it was cut from, so the recursion ends.
        for (QString &value : values)
            value = readerText(value);
        const QString said = fill(trText(kRefusals[i].english), values);
        // Group 1, the name, takes part only when the refusal names a file.
        return match.capturedStart(1) >= 0 ? match.captured(1) + QStringLiteral(": ") + said : said;
    }
    // Not one of the library's known refusals: shown as received.
    return error;
}
