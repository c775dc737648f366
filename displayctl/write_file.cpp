/*
 * Checks that outputs can be written under the names given, and writes them. outputProblem makes
 * two passes: the first compares each output's extension with its format, the second resolves each
 * output to an Identity and compares it with the inputs and with the outputs before it. The first
 * problem found is returned as a translated message, and an empty string means none. writeOutput
 * repeats none of these checks, so a caller has to run outputProblem before it.
 */
#include "write_file.h"

#include "displayctl_texts.h"
#include "output.h"

#include "file_access.h"
#include "save_file.h"

#include <cerrno>
#include <cstdio>

namespace {

struct KnownExtension {
    const char *extension;
    const char *format;
};

// The extensions that name a format other programs would expect in the
// file; a name that ends in anything else says nothing about its contents.
constexpr KnownExtension kExtensions[] = {
    {"png", "PNG"},       {"jpg", "JPEG"},
    {"jpeg", "JPEG"},     {"jpe", "JPEG"},
    {"jfif", "JPEG"},     {"bmp", "BMP"},
    {"dib", "BMP"},       {"gif", "GIF"},
    {"webp", "WebP"},     {"tif", "TIFF"},
    {"tiff", "TIFF"},     {"xbm", "XBM"},
    {"xpm", "XPM"},       {"pbm", "PNM"},
    {"pgm", "PNM"},       {"ppm", "PNM"},
    {"pnm", "PNM"},       {"ico", "ICO"},
    {"cur", "ICO"},       {"svg", "SVG"},
    {"svgz", "SVG"},      {"tga", "TGA"},
    {"heic", "HEIF"},     {"heif", "HEIF"},
    {"avif", "AVIF"},     {"jxl", "JPEG XL"},
    {"jp2", "JPEG 2000"}, {"bin", texts::kTransferImageFormat},
};

// The extension after the last dot of the last component, in lower case;
// empty when there is none (a leading dot starts a hidden name, not an
// extension).
std::string extensionOf(const std::string &name)
{
    // The folders are cut off first, so that a dot in one of them doesn't count: "out.d/photo" has
    // no extension, while "out.d/Photo.PNG" gives "png".
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string extension = base.substr(dot + 1);
    for (char &c : extension) {
        // Only ASCII letters are lowered, whatever the locale; the bytes of other characters in
        // the name stay as they are.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// Null for an extension not in the table, the empty one included. The comparison is exact, so it
// counts on the lower case that extensionOf returns.
const char *formatOf(const std::string &extension)
{
    for (const KnownExtension &known : kExtensions) {
        if (extension == known.extension)
            return known.format;
    }
    return nullptr;
}

std::string extensionProblem(const NamedOutput &output)
{
    if (isStandardOutput(output.name))
        return {};
    const std::string extension = extensionOf(output.name);
    const char *said = formatOf(extension);
    switch (output.format) {
    case OutputFormat::TransferImage:
        // "bin" is in the table too, so it has to be let through by name; "photo" and "photo.xyz"
        // pass because formatOf knows nothing of them.
        if (said != nullptr && extension != "bin")
            return i18n::format(i18n::tr(texts::kNameSaysNotTransfer), output.name.c_str(),
                                i18n::tr(said));
        return {};
    case OutputFormat::Png:
        if (said != nullptr && extension != "png")
            return i18n::format(i18n::tr(texts::kNameSaysNotPng), output.name.c_str(),
                                i18n::tr(said));
        return {};
    case OutputFormat::PngByName:
        // Stricter than Png: formatOf isn't asked, so a missing or unknown extension is refused as
        // well.
        if (extension != "png")
            return i18n::format(i18n::tr(texts::kPreviewNeedsPngName), output.name.c_str());
        return {};
    }
    return {};
}

// Which file a name stands for: the file when it exists, and otherwise the
// folder it would be made in (its real path) and its name.
struct Identity {
    // When exists is true, file holds the identity and where is empty. When it is false, where
    // holds the path to be made, or stays empty if that couldn't be worked out.
    bool exists = false;
    FileIdentity file;
    std::string where;
};

Identity identify(const std::string &name)
{
    Identity identity;
    const bool found = isStandardOutput(name) ? identifyStandardOutput(&identity.file)
                                              : identifyFile(name, &identity.file);
    if (found) {
        identity.exists = true;
        return identity;
    }
    int error = 0;
    const std::string target = linkTarget(name, &error);
    if (target.empty())
        return identity;
    const std::size_t slash = target.rfind('/');
    // The slash is kept so that "/new.png" gives the folder "/" and not an empty name. Without a
    // slash, npos + 1 wraps round to 0 below, and the whole target is taken as the file's name.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string real = resolvedFolder(folder);
    if (real.empty())
        return identity;
    identity.where = real + "/" + target.substr(slash + 1);
    return identity;
}

// A file that exists never equals one that doesn't. Two names that couldn't be resolved aren't
// equal either, since both have an empty where.
bool sameFile(const Identity &a, const Identity &b)
{
    if (a.exists && b.exists)
        return a.file == b.file;
    return !a.exists && !b.exists && !a.where.empty() && a.where == b.where;
}

} // namespace

bool isStandardOutput(const std::string &name)
{
    return name == "-";
}

std::string outputLabel(const std::string &name)
{
    return isStandardOutput(name) ? i18n::tr(texts::kStandardOutput) : name;
}

std::string outputProblem(const std::vector<std::string> &inputs,
                          const std::vector<NamedOutput> &outputs)
{
    for (const NamedOutput &output : outputs) {
        if (std::string problem = extensionProblem(output); !problem.empty())
            return problem;
    }
    std::vector<Identity> written;
    for (const NamedOutput &output : outputs) {
        const Identity identity = identify(output.name);
        for (const std::string &input : inputs) {
            Identity read;
            if (!identifyFile(input, &read.file))
                continue; // reading it will say why
            read.exists = true;
            if (sameFile(identity, read))
                return i18n::format(i18n::tr(texts::kSameAsInput), outputLabel(output.name).c_str(),
                                    input.c_str());
        }
        // One identity is added per output, in order, so written[i] belongs to outputs[i] and its
        // name can be taken from there for the message.
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (!sameFile(identity, written[i]))
                continue;
            // Two "-" get a message of their own; "-" redirected to a file that another output
            // names gets the general one.
            if (isStandardOutput(output.name) && isStandardOutput(outputs[i].name))
                return i18n::tr(texts::kStandardOutputTwice);
            return i18n::format(i18n::tr(texts::kSameAsOtherOutput),
                                outputLabel(output.name).c_str(),
                                outputLabel(outputs[i].name).c_str());
        }
        written.push_back(identity);
    }
    return {};
}

int writeOutput(const std::string &name, const std::vector<std::uint8_t> &bytes)
{
    if (!isStandardOutput(name))
        return saveFileWhole(name, bytes);
    // Straight to the descriptor: nothing else of these commands goes to
    // stdout, and a failure is then this write's, told once.
    std::fflush(stdout);
    return writeStandardOutput(bytes);
}
