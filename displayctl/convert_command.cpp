#include "command_line.h"
#include "commands.h"
#include "image_generator.h"
#include "output.h"
#include "render.h"
#include "warnings.h"
#include "write_file.h"

#include <unistd.h>

int convertCommand(const QStringList &arguments)
{
    const QCommandLineOption preview(
        QStringLiteral("preview"),
        QStringLiteral("Grava também a imagem em 256 cores que o dispositivo mostraria "
                       "('-': a saída padrão)."),
        QStringLiteral("ARQUIVO.png"));
    const QCommandLineOption strict = shared_options::strict();
    CommandLine line(QStringLiteral("convert"), QStringLiteral("ENTRADA.png SAÍDA.bin|-"),
                     QStringLiteral("Converte um PNG de 342 x 134 na imagem de transferência de "
                                    "46852 bytes.\nCom SAÍDA '-' a imagem vai para a saída "
                                    "padrão, que não pode ser um terminal."),
                     {preview, strict}, 2, 2);
    if (const auto status = line.parse(arguments))
        return *status;
    const std::string input = argumentBytes(line.positional().at(0));
    std::vector<NamedOutput> outputs{
        {argumentBytes(line.positional().at(1)), OutputFormat::TransferImage}};
    if (line.parser().isSet(preview))
        outputs.push_back({argumentBytes(line.parser().value(preview)), OutputFormat::PngByName});
    for (const NamedOutput &output : outputs) {
        // Binary bytes would garble the terminal and help nobody.
        if (isStandardOutput(output.name) && isatty(STDOUT_FILENO) == 1)
            return line.usageError(QStringLiteral("não escrevo a imagem binária num terminal; "
                                                  "redirecione a saída (> ARQUIVO.bin)"));
    }
    if (const std::string problem = outputProblem({input}, outputs); !problem.empty())
        return line.usageError(argumentFromBytes(problem));

    const GeneratedImage image = generateTransferImage(input);
    if (!image.ok)
        return fail(input + ": " + image.error);
    Warnings warnings(line.parser().isSet(strict));
    if (const auto warning = colourWarning(input); warning && !warnings.warn(*warning))
        return kExitFailed;
    if (const int error = writeOutput(outputs[0].name, image.bytes); error != 0)
        return fail(outputLabel(outputs[0].name) + ": " + systemReason(error));
    if (outputs.size() > 1) {
        const std::vector<std::uint8_t> png = renderedPng(image.bytes);
        if (png.empty())
            return fail(outputs[1].name + ": a prévia não pôde ser codificada como PNG");
        if (const int error = writeOutput(outputs[1].name, png); error != 0)
            return fail(outputLabel(outputs[1].name) + ": " + systemReason(error));
    }
    return kExitDone;
}
