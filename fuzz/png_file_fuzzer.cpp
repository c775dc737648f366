// Any file handed to the picture load: it is converted or refused with a
// message, and a converted one is a whole transfer image.
#include "fuzz_check.h"
#include "image_generator.h"
#include "protocol.h"
#include "scratch_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const GeneratedImage image = generateTransferImage(writeScratchFile(data, size));
    if (image.ok) {
        FUZZ_CHECK(image.bytes.size() == protocol::kTransferImageBytes);
        FUZZ_CHECK(image.refusal == ImageRefusal::None);
    } else {
        FUZZ_CHECK(image.bytes.empty());
        FUZZ_CHECK(image.refusal != ImageRefusal::None);
    }
    return 0;
}
