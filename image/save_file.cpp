#include "save_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace {

// A name beside the target that no other writer picks by chance.
std::filesystem::path partialName(const std::filesystem::path &target)
{
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".part-%06x", digits(random));
    return target.string() + suffix;
}

} // namespace

bool saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    const std::filesystem::path target(path);
    const std::filesystem::path partial = partialName(target);
    std::error_code ignored;
    try {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close(); // the last of the bytes reach the disk here, or fail to
        if (out.good()) {
            std::error_code error;
            std::filesystem::rename(partial, target, error);
            if (!error)
                return true;
        }
    } catch (const std::exception &) {
    }
    std::filesystem::remove(partial, ignored);
    return false;
}
