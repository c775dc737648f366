#include "file_access.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// What is made at the case's path before it is asked about.
enum class Make { Nothing, File, EmptyFile, Folder, Fifo, LinkToFile, DanglingLink };

struct KindCase {
    const char *name;
    Make make;
    int statError;        // fileKindAt's answer; 0: kind is what it says
    FileKind kind;        // what fileKindAt, openedFileKind and openRegularFile tell
    int openError;        // openedFileKind's and openRegularFile's answer
    const char *contents; // what openRegularFile reads; nullptr: it opens nothing
};

std::string make(const TempDir &dir, Make what)
{
    const std::string path = dir.file("thing");
    switch (what) {
    case Make::Nothing:
        break;
    case Make::File:
        std::ofstream(dir.file("thing")) << "contents";
        break;
    case Make::EmptyFile:
        std::ofstream(dir.file("thing")).flush();
        break;
    case Make::Folder:
        fs::create_directory(path);
        break;
    case Make::Fifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Make::LinkToFile:
        std::ofstream(dir.file("real")) << "through the link";
        fs::create_symlink("real", path);
        break;
    case Make::DanglingLink:
        fs::create_symlink("nowhere", path);
        break;
    }
    return path;
}

class FileAccessKinds : public testing::TestWithParam<KindCase> {};

// A FIFO without a writer must be told apart at once: a reader that waited
// on it would hang the program. Only a regular file is opened for reading.
TEST_P(FileAccessKinds, TellWhatIsThereWithoutWaiting)
{
    const KindCase &c = GetParam();
    TempDir dir{"file_access"};
    const std::string path = make(dir, c.make);

    FileKind kind = c.kind == FileKind::Other ? FileKind::Regular : FileKind::Other;
    EXPECT_EQ(fileKindAt(path, &kind), c.statError);
    if (c.statError == 0) {
        EXPECT_EQ(kind, c.kind);
    }

    kind = c.kind == FileKind::Other ? FileKind::Regular : FileKind::Other;
    EXPECT_EQ(openedFileKind(path, &kind), c.openError);
    if (c.openError == 0) {
        EXPECT_EQ(kind, c.kind);
    }

    int error = -1;
    kind = c.kind == FileKind::Other ? FileKind::Regular : FileKind::Other;
    std::FILE *file = openRegularFile(path, &error, &kind);
    EXPECT_EQ(error, c.openError);
    if (c.contents == nullptr) {
        EXPECT_EQ(file, nullptr);
        if (c.openError == 0) {
            EXPECT_EQ(kind, c.kind);
        }
        return;
    }
    ASSERT_NE(file, nullptr);
    char buffer[64] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, got), c.contents);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileAccessKinds,
    testing::Values(
        KindCase{"Missing", Make::Nothing, ENOENT, FileKind::Other, ENOENT, nullptr},
        KindCase{"RegularFile", Make::File, 0, FileKind::Regular, 0, "contents"},
        KindCase{"EmptyFile", Make::EmptyFile, 0, FileKind::Regular, 0, ""},
        KindCase{"Folder", Make::Folder, 0, FileKind::Folder, 0, nullptr},
        KindCase{"FifoWithoutAWriter", Make::Fifo, 0, FileKind::Other, 0, nullptr},
        KindCase{"LinkToAFile", Make::LinkToFile, 0, FileKind::Regular, 0, "through the link"},
        KindCase{"DanglingLink", Make::DanglingLink, ENOENT, FileKind::Other, ENOENT, nullptr}),
    [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

TEST(FileAccess, ADeviceIsNeitherARegularFileNorAFolder)
{
    FileKind kind = FileKind::Regular;
    EXPECT_EQ(fileKindAt("/dev/null", &kind), 0);
    EXPECT_EQ(kind, FileKind::Other);
    int error = -1;
    EXPECT_EQ(openRegularFile("/dev/null", &error, &kind), nullptr);
    EXPECT_EQ(error, 0);
}

// Two names of one file are the same file; two files with the same
// contents are not; a name of nothing is no file at all.
TEST(FileAccess, IdentifiesAFileByWhatItIsNotByItsName)
{
    TempDir dir{"file_access"};
    std::ofstream(dir.file("a")) << "same";
    std::ofstream(dir.file("b")) << "same";
    fs::create_symlink("a", dir.file("link-to-a"));
    fs::create_hard_link(dir.file("a"), dir.file("hard-a"));

    FileIdentity a, b, link, hard, missing;
    ASSERT_TRUE(identifyFile(dir.file("a"), &a));
    ASSERT_TRUE(identifyFile(dir.file("b"), &b));
    ASSERT_TRUE(identifyFile(dir.file("link-to-a"), &link));
    ASSERT_TRUE(identifyFile(dir.file("hard-a"), &hard));
    EXPECT_EQ(a, link);
    EXPECT_EQ(a, hard);
    EXPECT_NE(a, b);
    int error = 0;
    EXPECT_FALSE(identifyFile(dir.file("missing"), &missing, &error));
    EXPECT_EQ(error, ENOENT);

    // Standard output is whatever the test runner gave it; its name in
    // /proc leads to the same file.
    FileIdentity out, named;
    ASSERT_TRUE(identifyStandardOutput(&out));
    ASSERT_TRUE(identifyFile("/proc/self/fd/1", &named));
    EXPECT_EQ(out, named);
}

TEST(FileAccess, ResolvesAFolderAndTellsWhetherFilesCanBeMadeThere)
{
    TempDir dir{"file_access"};
    fs::create_directory(dir.file("real"));
    fs::create_directory(dir.file("other"));
    fs::create_directory_symlink("real", dir.file("link"));
    const std::string real = fs::canonical(dir.file("real")).string();

    EXPECT_EQ(resolvedFolder(dir.file("link")), real);
    EXPECT_EQ(resolvedFolder(dir.file("other/../real/.")), real);
    EXPECT_EQ(resolvedFolder(dir.file("missing")), "");

    EXPECT_TRUE(isWritableFolder(dir.file("real")));
    EXPECT_FALSE(isWritableFolder(dir.file("missing")));
}

} // namespace
