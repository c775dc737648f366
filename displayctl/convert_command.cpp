/*
 * Converts one input picture into a transfer image and, on request, a PNG preview of it.
 * Arguments, output names, the input and its colour warning are dealt with in that order before
 * the first write, so a failure in any of them leaves the outputs untouched. Each failure returns
 * its exit status at once.
 */
#include "command_line.h"
#include "commands.h"
#include "displayctl_texts.h"
#include "image_generator.h"
#include "output.h"
#include "render.h"
#include "transfer_file.h"
#include "warnings.h"
#include "write_file.h"

int convertCommand(const QStringList &arguments)
{
    const QCommandLineOption preview(QStringLiteral("preview"), trText(texts::kPreviewOption),
                                     trText(texts::kPreviewValue));
    const QCommandLineOption strict = shared_options::strict();
    CommandLine line(QStringLiteral("convert"), trText(texts::kConvertArguments),
                     trText(texts::kConvertSummary), {preview, strict}, 2, 2);
    if (const auto status = line.parse(arguments))
        return *status;
    const std::string input = argumentBytes(line.positional().at(0));
    // The transfer image stays at index 0, and index 1 exists just when --preview was given; the
    // writes below rely on this.
    std::vector<NamedOutput> outputs{
        {argumentBytes(line.positional().at(1)), OutputFormat::TransferImage}};
    if (line.parser().isSet(preview))
        outputs.push_back({argumentBytes(line.parser().value(preview)), OutputFormat::PngByName});
    for (const NamedOutput &output : outputs) {
        // Binary bytes would garble the terminal and help nobody.
        if (isStandardOutput(output.name) && standardOutputIsTerminal())
            return line.usageError(trText(texts::kNoBinaryOnTerminal));
    }
    // Both outputs are judged together, so a bad preview name is caught before the transfer image
    // is written.
    if (const std::string problem = outputProblem({input}, outputs); !problem.empty())
        return line.usageError(argumentFromBytes(problem));

    // A file that can't be opened is told in the system's words, as the
    // other commands tell it.
    if (const int error = readableFileError(input); error != 0)
        return fail(input + ": " + systemReason(error));
    const GeneratedImage image = generateTransferImage(input);
    if (!image.ok)
        return fail(input + ": " + windowText(image.error));
    Warnings warnings(line.parser().isSet(strict));
    // When warn returns false the command ends here, with nothing written yet.
    if (const auto warning = colourWarning(input); warning && !warnings.warn(*warning))
        return kExitFailed;
    if (const int error = writeOutput(outputs[0].name, image.bytes); error != 0)
        return fail(outputLabel(outputs[0].name) + ": " + systemReason(error));
    if (outputs.size() > 1) {
        // The preview is drawn from the converted bytes, not from the input, so it shows what the
        // transfer image holds. That image has already been written by now, even if the preview
        // fails.
        const std::vector<std::uint8_t> png = renderedPng(image.bytes);
        if (png.empty())
            return fail(i18n::format(i18n::tr(texts::kPreviewNotEncoded),
                                     outputLabel(outputs[1].name).c_str()));
        if (const int error = writeOutput(outputs[1].name, png); error != 0)
            return fail(outputLabel(outputs[1].name) + ": " + systemReason(error));
    }
    return kExitDone;
}
