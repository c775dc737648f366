#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a file in the file dialog would give on the device, read at the cost
// of a header, or of one 342 x 134 PNG: whether "Carregar Imagem" would take
// it, and if so its transfer image and what the device does to its colours.
struct ImageFacts {
    enum class Kind {
        Accepted,     // a 342 x 134 PNG of 3 or 4 channels of 8 bits
        WrongSize,    // a PNG of another size (width, height)
        Unsupported,  // a 342 x 134 PNG of grey or 16-bit samples
        Corrupt,      // a PNG that can't be decoded
        OtherFormat,  // a picture of another format (format)
        NotAPicture,  // nothing this program knows
        NotAFile,     // a folder, a FIFO, a device: never opened for reading
        Unreadable,   // missing, or no permission
    };
    Kind kind = Kind::Unreadable;
    std::string format; // "PNG", "JPEG", "SVG", ...; empty when unknown
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Accepted only.
    bool alpha = false;
    int colours = 0;        // distinct colours (with alpha when there is any)
    int keys = 0;           // distinct colour keys: what the device tells apart
    int sharedColours = 0;  // colours whose key another colour has too
    std::vector<std::uint8_t> transfer; // the conversion "Carregar Imagem" makes

    // The device shows something other than the file: more than 256 keys,
    // or colours that share a key.
    bool changedOnDevice() const { return keys > 256 || colours > keys; }
    // The picture will not show as it is, so preparing it is worth offering.
    bool worthPreparing() const
    {
        return kind == Kind::WrongSize || kind == Kind::Unsupported ||
               kind == Kind::OtherFormat || (kind == Kind::Accepted && changedOnDevice());
    }
};

// Never blocks (a FIFO or a device is not opened) and reads at most a header,
// or a whole file whose header says 342 x 134.
ImageFacts readImageFacts(const std::string &path);
