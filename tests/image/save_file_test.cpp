#include "save_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

// The names in a folder, sorted: a temporary file left behind shows here.
std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fails where the test says: the Nth write call fails with an
// error (or takes nothing), writes take at most a few bytes each, fsync
// fails. The writer's calls are plain function pointers, so the fake's
// settings live here.
struct FaultyDisk {
    int failingWrite = 0; // 1-based; 0 for none
    int writeError = 0;   // 0: the failing write takes no byte and reports none
    std::size_t chunk = SIZE_MAX;
    int fsyncError = 0;
    int writes = 0;
};
FaultyDisk disk;

ssize_t faultyWrite(int fd, const void *bytes, std::size_t size)
{
    if (++disk.writes == disk.failingWrite) {
        if (disk.writeError == 0)
            return 0;
        errno = disk.writeError;
        return -1;
    }
    return ::write(fd, bytes, std::min(size, disk.chunk));
}

int faultyFsync(int fd)
{
    if (disk.fsyncError != 0) {
        errno = disk.fsyncError;
        return -1;
    }
    return ::fsync(fd);
}

struct DiskCase {
    const char *name;
    FaultyDisk disk;
    int expected; // what saveFileWhole returns
};

class SaveFileOnAFaultyDisk : public testing::TestWithParam<DiskCase> {};

// The old file stays whole on every failure, and a success is whole too.
TEST_P(SaveFileOnAFaultyDisk, EndsWholeOrLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("out.bin");
    std::ofstream(path, std::ios::binary) << "the old contents";
    std::string fresh(10000, '\0');
    for (std::size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = static_cast<char>(i * 7 + i / 256);
    disk = GetParam().disk;
    EXPECT_EQ(saveFileWhole(path, bytesOf(fresh), {faultyWrite, faultyFsync}), GetParam().expected);
    EXPECT_EQ(read(path), GetParam().expected == 0 ? fresh : "the old contents");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFileOnAFaultyDisk,
    testing::Values(DiskCase{"FullOnTheSecondWrite", {2, ENOSPC, 4096}, ENOSPC},
                    DiskCase{"IoErrorOnTheFirstWrite", {1, EIO}, EIO},
                    DiskCase{"AWriteThatTakesNothing", {3, 0, 1000}, EIO},
                    DiskCase{"FsyncFails", {0, 0, SIZE_MAX, EIO}, EIO},
                    DiskCase{"InterruptedWriteIsRepeated", {1, EINTR}, 0},
                    DiskCase{"ShortWritesAddUp", {0, 0, 7}, 0}),
    [](const testing::TestParamInfo<DiskCase> &info) { return std::string(info.param.name); });

TEST(SaveFile, KeepsTheRightsOfAReplacedFileAndGivesANewOneTheUmasks)
{
    TempDir dir;
    const std::string old = dir.file("old.png");
    std::ofstream(old) << "x";
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(saveFileWhole(old, bytesOf("new")), 0);
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const mode_t mask = ::umask(027);
    ASSERT_EQ(saveFileWhole(dir.file("new.png"), bytesOf("new")), 0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("new.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A link is written through, however long its chain and wherever it leads:
// the file at its end gets the contents and the links stay links.
TEST(SaveFile, WritesThroughSymbolicLinks)
{
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    std::ofstream(dir.file("elsewhere/real.bin")) << "old";
    fs::create_symlink("elsewhere/real.bin", dir.file("link.bin"));
    fs::create_symlink(dir.file("link.bin"), dir.file("link-to-link.bin"));
    fs::create_symlink("elsewhere/new.bin", dir.file("dangling.bin"));

    ASSERT_EQ(saveFileWhole(dir.file("link-to-link.bin"), bytesOf("through two links")), 0);
    EXPECT_EQ(read(dir.file("elsewhere/real.bin")), "through two links");
    ASSERT_EQ(saveFileWhole(dir.file("dangling.bin"), bytesOf("a new file")), 0);
    EXPECT_EQ(read(dir.file("elsewhere/new.bin")), "a new file");
    for (const char *link : {"link.bin", "link-to-link.bin", "dangling.bin"})
        EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
    // The temporary file was made beside the target, and is gone.
    EXPECT_EQ(namesIn(dir.file("elsewhere")), (std::vector<std::string>{"new.bin", "real.bin"}));

    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    EXPECT_EQ(saveFileWhole(dir.file("loop-a"), bytesOf("x")), ELOOP);
}

// What isn't a regular file belongs to someone else: it is opened and
// written to, and stays what it was.
TEST(SaveFile, WritesThroughAFifoAndADeviceWithoutReplacingThem)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string arrived;
    std::thread reader([&] { arrived = read(fifo); });
    EXPECT_EQ(saveFileWhole(fifo, bytesOf("through the pipe")), 0);
    reader.join();
    EXPECT_EQ(arrived, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"fifo"});

    // /dev/full takes nothing: its error is the write's, and it stays a device.
    EXPECT_EQ(saveFileWhole("/dev/full", bytesOf("nowhere")), ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(SaveFile, RefusesAFolderAndAMissingOne)
{
    TempDir dir;
    EXPECT_EQ(saveFileWhole(dir.path(), bytesOf("x")), EISDIR);
    EXPECT_EQ(saveFileWhole(dir.file("missing/out.bin"), bytesOf("x")), ENOENT);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// The temporary name adds to the target's: a name of the longest length a
// folder takes must still get one.
TEST(SaveFile, TheLongestNameStillGetsItsTemporaryFile)
{
    TempDir dir;
    const std::string name(255, 'n');
    ASSERT_EQ(saveFileWhole(dir.file(name), bytesOf("long")), 0);
    EXPECT_EQ(read(dir.file(name)), "long");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
}

} // namespace
