/*
 * Checks loadTransferFile on real files in a scratch directory: a PNG is converted, a file of
 * exactly the transfer size passes through byte for byte, and the rest is refused. Helpers create
 * the inputs and return their paths, so a test only loads a path and looks at ok, bytes and error.
 * On refusal, bytes must be empty and error must begin with the path.
 */
#include "transfer_file.h"

#include "image_generator.h"
#include "picture_file.h"
#include "protocol.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class TransferFileTest : public testing::Test {
protected:
    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string path = m_scratch.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string picture(const std::string &name, int width, int height) const
    {
        return writePicture(m_scratch.file(name), width, height,
                            [](int, int) { return qRgb(10, 200, 30); });
    }

    std::string fifo() const
    {
        // With no writer, a plain blocking open for reading would hang, so the loader has to
        // recognise the FIFO without waiting on it.
        const std::string path = m_scratch.file("fifo");
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::string directory() const
    {
        const std::string path = m_scratch.file("dir");
        std::filesystem::create_directory(path);
        return path;
    }

private:
    TempDir m_scratch{"displayctl"};
};

TEST_F(TransferFileTest, APngIsConvertedAndATransferImageTakenAsItIs)
{
    const std::string png = picture("in.png", protocol::kImageWidth, protocol::kImageHeight);
    const TransferFile converted = loadTransferFile(png);
    ASSERT_TRUE(converted.ok) << converted.error;
    EXPECT_EQ(converted.bytes, generateTransferImage(png).bytes);

    std::string raw(protocol::kTransferImageBytes, '\0');
    // Seven is odd, so the low byte runs through all 256 values, zero included, and a stop at a
    // null byte would show.
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>(i * 7);
    const TransferFile taken = loadTransferFile(write("in.bin", raw));
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(std::string(taken.bytes.begin(), taken.bytes.end()), raw);
}

TEST_F(TransferFileTest, AnythingElseIsRefusedNamingTheFile)
{
    const std::string signature = "\x89PNG\r\n\x1a\n";
    struct Case {
        std::string path;
        // A copy, since strerror may reuse its buffer when the table calls it a second time.
        std::string text;
    };
    // fake.png is 8 + 46844 = 46852 bytes, the size of a raw transfer image, so the signature has
    // to decide before the size does.
    const Case cases[] = {
        {write("short.bin", std::string(protocol::kTransferImageBytes - 1, 'x')),
         "tem 46851 bytes"},
        {write("long.bin", std::string(protocol::kTransferImageBytes + 1, 'x')),
         "tem mais de 46852 bytes"},
        {write("empty.bin", ""), "tem 0 bytes"},
        {write("fake.png", signature + std::string(protocol::kTransferImageBytes - 8, 'x')),
         "Não foi possível decodificar a imagem: o arquivo PNG está incompleto ou corrompido."},
        {picture("wrong.png", protocol::kImageHeight, protocol::kImageWidth),
         "Imagem com dimensões inadequadas! Dimensões exigidas: 134x342"},
        {"/nonexistent/in.bin", std::strerror(ENOENT)},
        {fifo(), "não é um arquivo comum"},
        {directory(), std::strerror(EISDIR)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const TransferFile result = loadTransferFile(c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_EQ(result.error.rfind(c.path + ": ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.text), std::string::npos) << result.error;
    }
}

} // namespace
