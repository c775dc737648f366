/*
 * The first call creates a uniquely named file and keeps its path in g_path; later calls overwrite
 * that same file, so each input replaces the last.
 */
#include "scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

std::string g_path;

void removeScratchFile()
{
    std::remove(g_path.c_str());
}

} // namespace

const std::string &writeScratchFile(const std::uint8_t *data, std::size_t size)
{
    if (g_path.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz.XXXXXX").string();
        const int fd = mkstemp(tmpl.data());
        if (fd < 0)
            std::abort();
        close(fd);
        g_path = tmpl;
        std::atexit(removeScratchFile);
    }
    std::FILE *file = std::fopen(g_path.c_str(), "wb");
    // An empty input skips fwrite, and "wb" has already cut the file to zero length.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
        std::abort();
    std::fclose(file);
    return g_path;
}
