/*
 * Turns a Refusal into one Portuguese sentence in two steps: refusalTemplate picks the words for
 * the reason, and fillValues puts the refusal's values into their numbered places. refusalWords
 * joins the two, adds the file name in front and calls itself for a refusal nested as the cause,
 * so an SVG's message can carry that of the picture inside it. The order of the values has to
 * match the numbers in each template, since no code here checks it.
 */
#include "refusal_words.h"

// The numbers in a template are places in Refusal::values, so changing their order here means
// changing it wherever that refusal is built.
QString refusalTemplate(RefusalReason reason)
{
    // No default: a reason without words fails the build.
    switch (reason) {
    case RefusalReason::None:
        return {};
    case RefusalReason::FileNotFound:
        return QStringLiteral("arquivo não encontrado");
    case RefusalReason::IsAFolder:
        return QStringLiteral("é uma pasta, não uma imagem");
    case RefusalReason::NoReadPermission:
        return QStringLiteral("sem permissão de leitura");
    case RefusalReason::EmptyFile:
        return QStringLiteral("arquivo vazio");
    case RefusalReason::NotRegularFile:
        return QStringLiteral("não é um arquivo comum");
    // The template is only the first value, so that value must already be readable words.
    case RefusalReason::SystemReason:
        return QStringLiteral("%1");
    case RefusalReason::InputTooLarge:
        return QStringLiteral("a entrada é maior que %1 MiB, o máximo que se lê");
    case RefusalReason::InputEmpty:
        return QStringLiteral("a entrada está vazia");
    case RefusalReason::InputTerminal:
        return QStringLiteral("a entrada padrão é um terminal, não uma imagem");
    case RefusalReason::InputUnreadable:
        return QStringLiteral("a entrada não pôde ser lida (%1)");
    case RefusalReason::InputDidNotEnd:
        return QStringLiteral("a entrada não terminou em %1 s");
    case RefusalReason::UnreadableFormat:
        return QStringLiteral("não é uma imagem num formato legível");
    case RefusalReason::CropNeedsSize:
        return QStringLiteral("--crop quer largura e altura positivas");
    case RefusalReason::CropOutside:
        // Takes six values in this order: the four numbers of --crop, then the picture's two
        // sides.
        return QStringLiteral("--crop %1,%2,%3,%4 sai da imagem, que tem %5 x %6 pixels");
    case RefusalReason::SvgTooBig:
        return QStringLiteral("o SVG tem mais de %1 MiB");
    case RefusalReason::SvgNotDrawn:
        return QStringLiteral("o SVG não pôde ser desenhado");
    case RefusalReason::NoMemoryForColours:
        return QStringLiteral("memória insuficiente para reduzir as cores");
    case RefusalReason::ReaderNotStarted:
        return QStringLiteral("o leitor isolado não pôde ser iniciado (%1)");
    case RefusalReason::ReaderSignal:
        return QStringLiteral("o leitor de imagens falhou com esta imagem (sinal %1, %2)");
    case RefusalReason::ReaderExit:
        return QStringLiteral("o leitor de imagens falhou com esta imagem (saída %1)");
    case RefusalReason::DeclaresTooMuch:
        return QStringLiteral("a imagem declara %1 x %2 pixels, que não cabem nos seus %3 bytes");
    case RefusalReason::Incomplete:
        return QStringLiteral(
            "a imagem está incompleta: o arquivo termina antes dos pixels que ela declara");
    case RefusalReason::TooManyPixels:
        return QStringLiteral("a imagem tem %1 x %2 pixels; lê-se no máximo %3 megapixels");
    case RefusalReason::OverBudget:
        return QStringLiteral("a imagem exige mais tempo ou memória do que o permitido");
    case RefusalReason::SideTooLong:
        return QStringLiteral("a imagem tem %1 x %2 pixels; lê-se no máximo %3 pixels de lado");
    case RefusalReason::OverBudgetWhole:
        // Here the sizes start at %2, unlike in TooManyPixels, because %1 names the kind of
        // picture.
        return QStringLiteral("a imagem exige mais tempo ou memória do que o permitido (um %1 de "
                              "%2 x %3 pixels; lê-se até %4 megapixels nesse formato)");
    case RefusalReason::OverBudgetJpeg:
        return QStringLiteral("a imagem exige mais tempo ou memória do que o permitido (um JPEG "
                              "de %1 varreduras de %2 x %3 pixels)");
    case RefusalReason::OverBudgetPng16:
        return QStringLiteral("a imagem exige mais tempo ou memória do que o permitido (um PNG de "
                              "16 bits de %1 x %2 pixels)");
    case RefusalReason::SvgzNotRead:
        return QStringLiteral("SVG comprimido (svgz) não é lido: descomprima-o antes com gunzip");
    case RefusalReason::SvgOwnReader:
        return QStringLiteral("SVG é lido pelo seu próprio leitor");
    case RefusalReason::NoPixels:
        return QStringLiteral("a imagem não tem pixels");
    case RefusalReason::NotDecoded:
        return QStringLiteral("a imagem não pôde ser decodificada (%1)");
    case RefusalReason::SvgEntities:
        return QStringLiteral("o SVG declara entidades (DTD), o que não se lê");
    case RefusalReason::SvgUndefinedEntities:
        return QStringLiteral("o SVG usa entidades não definidas");
    case RefusalReason::SvgTooDeep:
        return QStringLiteral("o SVG aninha elementos em mais de %1 níveis");
    case RefusalReason::SvgTooManyElements:
        return QStringLiteral("o SVG tem mais de %1 elementos");
    case RefusalReason::SvgOutsideStyles:
        return QStringLiteral("o SVG importa folhas de estilo de fora");
    case RefusalReason::SvgNotXml:
        return QStringLiteral("o SVG não é XML válido (linha %1: %2)");
    case RefusalReason::SvgUseTooDeep:
        return QStringLiteral("o SVG encadeia <use> em mais de %1 níveis");
    case RefusalReason::SvgMultiplies:
        return QStringLiteral("o SVG desenharia mais de %1 elementos (<use> que se multiplicam)");
    case RefusalReason::SvgUseCycle:
        return QStringLiteral("o SVG tem um <use> que se refere a si mesmo");
    case RefusalReason::SvgUnreadable:
        return QStringLiteral("o SVG não pôde ser lido");
    case RefusalReason::SvgNested:
        return QStringLiteral("o SVG traz outro SVG dentro de si, o que não se lê");
    // %1 is filled from cause, which refusalWords puts in front of the values: a nested EmptyFile
    // with no file name gives "o SVG traz uma imagem recusada: arquivo vazio".
    case RefusalReason::SvgRefusedPicture:
        return QStringLiteral("o SVG traz uma imagem recusada: %1");
    case RefusalReason::SvgPicturesTooLarge:
        return QStringLiteral("o SVG traz imagens de mais de %1 megapixels ao todo");
    case RefusalReason::SvgBadSize:
        return QStringLiteral("a imagem não tem pixels (o tamanho do SVG não é válido)");
    }
    // The switch has no default, so a value that matches no case ends here with no words.
    return {};
}

// Scans words alone and appends to out, so inserted text is not looked at again; chained
// QString::arg calls would rescan it. With "%1 x %2" and the values "640" and "480" the result is
// "640 x 480".
QString fillValues(const QString &words, const QStringList &values)
{
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QChar c = words.at(i);
        // Only one digit counts, so "%10" is the first value followed by "0". "%0" and a "%" at
        // the end don't match and are copied as they are; the length test keeps at(i + 1) inside
        // the string.
        if (c == QLatin1Char('%') && i + 1 < words.size() && words.at(i + 1) >= QLatin1Char('1') &&
            words.at(i + 1) <= QLatin1Char('9')) {
            const qsizetype n = words.at(i + 1).unicode() - '1';
            // A number beyond the values given leaves nothing in its place: "%3" with two values
            // makes n = 2 and is dropped.
            if (n < values.size())
                out += values.at(n);
            // Moves to the digit, and the loop's own ++i then goes past it.
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

QString refusalWords(const Refusal &refused)
{
    if (refused.isEmpty())
        return {};
    QStringList values = refused.values;
    // The refused picture an SVG carries is said as its own refusal.
    if (refused.cause)
        values.prepend(refusalWords(*refused.cause));
    const QString said = fillValues(refusalTemplate(refused.reason), values);
    // The file name is added after the filling, so a "%1" in a name stays as it is. For "a.png"
    // and EmptyFile this gives "a.png: arquivo vazio".
    return refused.file.isEmpty() ? said : refused.file + QStringLiteral(": ") + said;
}
