// What reaches the confined child (a regular file, or standard input, of
// at most 256 MiB, refused at once otherwise) and what an SVG may draw
// there: nothing but its own content, within its own CPU time.
#include "fitted_source.h"
#include "prepare.h"
#include "refusal_words.h"
#include "sandbox.h"
#include "sandbox_test_support.h"
#include "source_reader.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- What reaches the child: only a regular file, or standard input, of
// at most 256 MiB ----

struct InputCase {
    const char *name;
    std::function<std::string(const TempDir &)> make; // the path
    const char *refusal;
};

class UntrustedInput : public testing::TestWithParam<InputCase> {};

// Refused before the child reads a byte, at once: nothing waits for a
// writer, and a sparse file of 3 GiB is never read.
TEST_P(UntrustedInput, IsRefusedAtOnceNamingTheReason)
{
    TempDir dir("input");
    const std::string path = GetParam().make(dir);
    const auto start = std::chrono::steady_clock::now();
    const FittedSource result =
        readAndFitIsolated(QString::fromStdString(path), QSize(342, 134), coverOnBlack());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_EQ(refusalWords(result.error), QString::fromStdString(path) + QStringLiteral(": ") +
                                              QString::fromUtf8(GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UntrustedInput,
    testing::Values(InputCase{"SparseFileOf3GiB",
                              [](const TempDir &dir) {
                                  const std::string path = dir.file("sparse.png");
                                  writeFile(path, pngOf(Qt::red));
                                  EXPECT_EQ(truncate(path.c_str(), off_t(3) << 30), 0);
                                  return path;
                              },
                              "a entrada é maior que 256 MiB, o máximo que se lê"},
                    InputCase{"JustOverTheLimit",
                              [](const TempDir &dir) {
                                  const std::string path = dir.file("over.png");
                                  writeFile(path, pngOf(Qt::red));
                                  EXPECT_EQ(truncate(path.c_str(), off_t(kMaxInputBytes) + 1), 0);
                                  return path;
                              },
                              "a entrada é maior que 256 MiB, o máximo que se lê"},
                    InputCase{"NamedPipeWithoutAWriter",
                              [](const TempDir &dir) {
                                  const std::string path = dir.file("fifo.png");
                                  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                                  return path;
                              },
                              "não é um arquivo comum"},
                    InputCase{"EndlessDevice",
                              [](const TempDir &) { return std::string("/dev/zero"); },
                              "não é um arquivo comum"},
                    InputCase{"EmptyFile",
                              [](const TempDir &dir) {
                                  const std::string path = dir.file("empty.png");
                                  writeFile(path, QByteArray());
                                  return path;
                              },
                              "arquivo vazio"}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

// Standard input in place of fd 0 for one test, fed by a thread.
class StandardInput : public testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        // The writer's end stays out of the child, or its input never ends.
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        m_saved = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        m_writer = fds[1];
    }
    void TearDown() override
    {
        if (m_writer >= 0)
            close(m_writer);
        // Back first: this process's end of the pipe goes, and a feeder the
        // child stopped reading gets its write refused.
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
        if (m_feeder.joinable())
            m_feeder.join();
    }
    // Writes bytes, repeated times times, then closes the pipe (a write
    // into a pipe nobody reads any more fails, and the feeding stops).
    void feed(QByteArray bytes, qint64 times = 1)
    {
        const int fd = m_writer;
        m_writer = -1;
        m_feeder = std::thread([fd, bytes, times] {
            for (qint64 i = 0; i < times; ++i)
                for (qsizetype done = 0; done < bytes.size();) {
                    const ssize_t n = write(fd, bytes.constData() + done, bytes.size() - done);
                    if (n <= 0) {
                        close(fd);
                        return;
                    }
                    done += n;
                }
            close(fd);
        });
    }
    FittedSource read(DecodeBudget budget = {})
    {
        return readAndFitIsolated(QStringLiteral("-"), QSize(342, 134), coverOnBlack(), budget);
    }

    int m_saved = -1;
    int m_writer = -1;
    std::thread m_feeder;
};

TEST_F(StandardInput, APictureComingDownAPipeIsPrepared)
{
    feed(pngOf(Qt::blue));
    const FittedSource result = read();
    ASSERT_TRUE(result.error.isEmpty()) << refusalWords(result.error).toStdString();
    EXPECT_EQ(at(result.fitted, 100, 50), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(StandardInput, MoreThan256MiBIsRefusedOnceThatMuchIsRead)
{
    feed(QByteArray(1 << 20, '\0'), (kMaxInputBytes >> 20) + 1);
    const FittedSource result = read();
    EXPECT_EQ(refusalWords(result.error),
              QStringLiteral("-: a entrada é maior que 256 MiB, o máximo que se lê"));
}

TEST_F(StandardInput, APipeThatNeverEndsIsAnInputThatDidNotEndNotAnOverBudgetPicture)
{
    DecodeBudget budget;
    budget.wallSeconds = 1;
    const FittedSource result = read(budget); // the writer stays open and says nothing
    EXPECT_EQ(refusalWords(result.error), QStringLiteral("-: a entrada não terminou em 1 s"));
}

TEST_F(StandardInput, NothingAtAllIsAnEmptyInput)
{
    feed(QByteArray());
    EXPECT_EQ(refusalWords(read().error), QStringLiteral("-: a entrada está vazia"));
}

// ---- An SVG draws nothing but its own content, whatever it nests ----

class SvgThroughTheChild : public testing::Test {
protected:
    // The SVG, fitted by the real child, from a file beside a red picture
    // of the user's.
    FittedSource prepare(const QByteArray &svg)
    {
        const std::string path = m_dir.file("picture.svg");
        writeFile(path, svg);
        return readAndFitIsolated(QString::fromStdString(path), QSize(342, 134), coverOnBlack());
    }
    QByteArray redPath() const { return QByteArray::fromStdString(m_dir.file("red.png")); }
    void SetUp() override { writeFile(m_dir.file("red.png"), pngOf(Qt::red)); }

    static QByteArray svg(const QByteArray &inside)
    {
        return "<svg xmlns='http://www.w3.org/2000/svg' "
               "xmlns:xlink='http://www.w3.org/1999/xlink' width='342' height='134'>"
               "<rect width='342' height='134' fill='#0000ff'/>" +
               inside + "</svg>";
    }
    static bool anyRed(const RgbImage &picture)
    {
        for (std::size_t i = 0; i < picture.pixelCount(); ++i)
            if (picture.pixels[3 * i] > 128)
                return true;
        return false;
    }
    TempDir m_dir{"svg"};
};

TEST_F(SvgThroughTheChild, ANestedSvgInADataUriIsRefusedWithoutDrawingTheLocalPicture)
{
    const QByteArray inner =
        svg("<image xlink:href='" + redPath() + "' width='342' height='134'/>");
    for (const QByteArray &uri : {"data:image/svg+xml;base64," + inner.toBase64(),
                                  "DATA:image/svg+xml;BASE64," + inner.toBase64(),
                                  "data:image/svg+xml," + inner.toPercentEncoding()}) {
        const FittedSource result =
            prepare(svg("<image xlink:href='" + uri + "' width='342' height='134'/>"));
        EXPECT_TRUE(result.fitted.pixels.empty()) << uri.left(30).toStdString();
        EXPECT_TRUE(
            refusalWords(result.error)
                .endsWith(QStringLiteral("o SVG traz outro SVG dentro de si, o que não se lê")))
            << refusalWords(result.error).toStdString();
    }
}

TEST_F(SvgThroughTheChild, ReferencesThatAreNoDataUriAreNeverOpenedInAnyCase)
{
    const std::string fifo = m_dir.file("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An upper-case DATA: is a relative name to a renderer that knows only
    // "data"; a FIFO would stall whoever opens it.
    const std::string folder = m_dir.file("DATA:");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    writeFile(folder + "/red.png", pngOf(Qt::red));
    for (const QByteArray &href :
         {redPath(), "file://" + redPath(), QByteArray("DATA:red.png"), QByteArray("red.png"),
          QByteArray::fromStdString(fifo), QByteArray("data:,not a picture"),
          QByteArray("data:image/png;base64,!!!")}) {
        DecodeBudget quick;
        quick.wallSeconds = 20;
        const std::string path = m_dir.file("picture.svg");
        writeFile(path, svg("<image xlink:href='" + href + "' width='342' height='134'/>"));
        const FittedSource result = readAndFitIsolated(QString::fromStdString(path),
                                                       QSize(342, 134), coverOnBlack(), quick);
        ASSERT_TRUE(result.error.isEmpty())
            << href.toStdString() << refusalWords(result.error).toStdString();
        EXPECT_FALSE(anyRed(result.fitted)) << href.toStdString();
    }
}

TEST_F(SvgThroughTheChild, APictureItCarriesGetsTheChecksOfAFileAndIsDrawn)
{
    QFile bomb(seed("scan-bomb.jpg"));
    ASSERT_TRUE(bomb.open(QIODevice::ReadOnly));
    const FittedSource refused =
        prepare(svg("<image xlink:href='data:image/jpeg;base64," + bomb.readAll().toBase64() +
                    "' width='342' height='134'/>"));
    EXPECT_TRUE(refusalWords(refused.error)
                    .contains(QStringLiteral("o SVG traz uma imagem recusada: ") +
                              QString::fromUtf8(kOverBudget)))
        << refusalWords(refused.error).toStdString();

    // Base64 broken into lines, as encoders write it, in an upper-case DATA:.
    QByteArray lines;
    const QByteArray base64 = pngOf(Qt::red, QSize(40, 20)).toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 76)
        lines += base64.mid(i, 76) + "\n";
    const FittedSource drawn =
        prepare(svg("<image xlink:href='DATA:image/png;base64," + lines +
                    "' width='342' height='134' preserveAspectRatio='none'/>"));
    ASSERT_TRUE(drawn.error.isEmpty()) << refusalWords(drawn.error).toStdString();
    EXPECT_EQ(at(drawn.fitted, 171, 67), (std::array<int, 3>{255, 0, 0}));
}

// Within every check of its bytes, elements and depth, yet seconds of
// drawing: paths that each cross the whole frame, half transparent.
TEST_F(SvgThroughTheChild, ADrawingCostlierThanItsCpuTimeIsOverBudget)
{
    QByteArray paths;
    for (int i = 0; i < 66'700; ++i)
        paths += QStringLiteral("<path d='M%1 0 L1000 400 L0 400 L10 20 L900 30 L20 390 L980 10 "
                                "L500 400 Z' fill='#%2' fill-opacity='0.5'/>")
                     .arg(i % 1000)
                     .arg(uint(i * 2654435761u) & 0xffffffu, 6, 16, QLatin1Char('0'))
                     .toLatin1();
    const std::string path = m_dir.file("paths.svg");
    writeFile(path,
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 400'>" + paths + "</svg>");
    // A general budget it would draw within (or run into the test's own time
    // limit): only the SVG's own limit refuses it.
    DecodeBudget generous;
    generous.cpuSeconds = 1000;
    generous.wallSeconds = 3000;
    const FittedSource refused =
        readAndFitIsolated(QString::fromStdString(path), QSize(342, 134), coverOnBlack(), generous);
    EXPECT_TRUE(refused.fitted.pixels.empty());
    EXPECT_TRUE(refusalWords(refused.error).endsWith(QString::fromUtf8(kOverBudget)))
        << refusalWords(refused.error).toStdString();
}

} // namespace
