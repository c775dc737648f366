#include "command_line.h"
#include "commands.h"
#include "image_generator.h"
#include "output.h"
#include "render.h"
#include "write_file.h"

#include <cstdio>
#include <unistd.h>

int convertCommand(const QStringList &arguments)
{
    const QCommandLineOption preview(
        QStringLiteral("preview"),
        QStringLiteral("Grava também a imagem em 256 cores que o dispositivo mostraria."),
        QStringLiteral("ARQUIVO.png"));
    CommandLine line(QStringLiteral("convert"), QStringLiteral("ENTRADA.png SAÍDA.bin|-"),
                     QStringLiteral("Converte um PNG de 342 x 134 na imagem de transferência de "
                                    "46852 bytes.\nCom SAÍDA '-' a imagem vai para a saída "
                                    "padrão, que não pode ser um terminal."),
                     {preview}, 2, 2);
    if (const auto status = line.parse(arguments))
        return *status;
    const std::string input = line.positional().at(0).toStdString();
    const std::string output = line.positional().at(1).toStdString();
    const bool toStdout = output == "-";
    // Binary bytes would garble the terminal and help nobody.
    if (toStdout && isatty(STDOUT_FILENO) == 1)
        return line.usageError(QStringLiteral("não escrevo a imagem binária num terminal; "
                                              "redirecione a saída (> ARQUIVO.bin)"));

    const GeneratedImage image = generateTransferImage(input);
    if (!image.ok)
        return fail(input + ": " + image.error);
    if (toStdout) {
        if (std::fwrite(image.bytes.data(), 1, image.bytes.size(), stdout) != image.bytes.size() ||
            std::fflush(stdout) != 0)
            return fail("saída padrão: " + systemReason(errno));
    } else if (const int error = writeFileWhole(output, image.bytes); error != 0) {
        return fail(output + ": " + systemReason(error));
    }
    std::string problem;
    if (line.parser().isSet(preview)) {
        const std::string previewPath = line.parser().value(preview).toStdString();
        if (!writeRenderedPng(image.bytes, previewPath, &problem))
            return fail(previewPath + ": " + problem);
    }
    return kExitDone;
}
