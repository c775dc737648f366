/*
 * Feeds byte streams to a StreamParser and checks the events it reports, the picture and the two
 * text lines, then checks the Modbus answers. The frame builders supply a table of cases; one
 * parameterised test replays each row on its own parser with made-up times, so nothing really
 * waits. The answer tests send a request through the parser and a ModbusResponder into a pipe, and
 * compare the hand-built replies with what comes out.
 */
#include "crc16.h"
#include "modbus_request.h"
#include "fault_reply.h"
#include "modbus_responder.h"
#include "protocol.h"
#include "stream_parser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kTimeoutMs = 500;

void appendCrc(Bytes *frame)
{
    appendModbusCrc(*frame);
}

// The request builders leave the checksum off, so it is added here to complete the frame.
Bytes writeSingle(std::uint16_t address, std::uint16_t value)
{
    Bytes frame = writeSingleRegisterRequest(address, value);
    appendCrc(&frame);
    return frame;
}

Bytes writeMultiple(std::uint16_t address, const std::vector<std::uint16_t> &values)
{
    Bytes frame = writeMultipleRegistersRequest(address, values);
    appendCrc(&frame);
    return frame;
}

// Eight bytes long; the picture cases count on it, as 12000 picture bytes and one command make
// 12008.
Bytes command()
{
    return writeSingle(protocol::kImageModeRegister, protocol::kImageModeValue);
}

// A transfer image whose every byte depends on the seed, so that a picture
// shifted by a few bytes or mixed with another is told apart.
Bytes transferImage(std::uint8_t seed)
{
    Bytes image(protocol::kTransferImageBytes);
    // The i / 251 term breaks the pattern that i * 31 alone would repeat every 256 bytes: with
    // seed 1, byte 0 is 1, while byte 256 is 7936 + 1 + 1, cut to 2.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 31 + seed + i / 251);
    return image;
}

// Line 1 "AB", line 2 "ç" (0xE7 in Latin-1), as the program sends them.
std::vector<std::uint16_t> textBlock()
{
    std::vector<std::uint16_t> block(protocol::kTextBlockRegisters, 0);
    // Two characters to a register, the first in the high byte: 0x41 is 'A', 0x42 is 'B'.
    block[0] = 0x4142;
    block[protocol::kTextLineRegisters] = 0xE700;
    return block;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes head(const Bytes &bytes, std::size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}

// Both come before the mixed picture, which is built from them, because constants in one file are
// initialised in the order written. The table keeps pointers to them, so they must outlive it.
const Bytes kImageA = transferImage(1);
const Bytes kImageB = transferImage(2);
// What the device shows when a new command and picture follow 12000 bytes of
// an interrupted one too soon: the old part, the command, then the new picture.
const Bytes kMixedImage =
    concat({head(kImageA, 12000), command(), head(kImageB, protocol::kTransferImageBytes - 12008)});
const std::string kCommandLog = "command image-mode=" + std::to_string(protocol::kImageModeValue);
const std::string kCompleteLog =
    "image complete " + std::to_string(protocol::kTransferImageBytes) + " bytes";
const std::string kTextArmLog = "write-single " + std::to_string(protocol::kTextWriteRegister) +
                                "=" + std::to_string(protocol::kTextWriteValue);

// Bytes fed in chunks of the given size at atMs; no bytes means a tick at atMs.
struct Step {
    Bytes bytes;
    // 0 hands over all the bytes in a single feed().
    std::size_t chunk = 0;
    std::int64_t atMs = 0;
};

struct ParserCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> log; // describe() of every event, in order
    const Bytes *shown;           // nullptr: no picture yet
    std::string line1;
    std::string line2;
};

std::vector<ParserCase> parserCases()
{
    const Bytes badCrc = [] {
        Bytes frame = command();
        // A changed CRC byte spoils the whole frame; its eight bytes are then expected as one run
        // of garbage, although they arrive in threes.
        frame.back() ^= 0x5A;
        return frame;
    }();
    // The text appears only when this write precedes the block: one row sends the block alone and
    // expects both lines empty.
    const Bytes armText = writeSingle(protocol::kTextWriteRegister, protocol::kTextWriteValue);
    const Bytes text = writeMultiple(protocol::kTextBlockRegister, textBlock());
    const std::string textLog = "write-multiple " + std::to_string(protocol::kTextBlockRegister) +
                                " x" + std::to_string(protocol::kTextBlockRegisters);
    // The interrupted uploads need some counting. When the new command comes at 250 ms, picture
    // bytes are still expected: 12000 old ones, the command's 8 and the first kTransferImageBytes
    // - 12008 of image B complete the picture, and B's last 12008 bytes are garbage once the line
    // is quiet. When a tick at 500 ms comes first, it reports the partial picture, and the same
    // command starts a new one. A tick at 499 ms reports nothing.
    return {
        {"BytesOneAtATime",
         {{concat({command(), kImageA}), 1, 0}},
         {kCommandLog, kCompleteLog},
         &kImageA,
         "",
         ""},
        {"WholeImageInOneChunk",
         {{concat({command(), kImageA}), 0, 0}},
         {kCommandLog, kCompleteLog},
         &kImageA,
         "",
         ""},
        {"PartialStreamKeepsThePreviousPicture",
         {{concat({command(), kImageA, command(), head(kImageB, 12000)}), 4096, 0},
          {{}, 0, kTimeoutMs - 1},
          {{}, 0, kTimeoutMs},
          {{}, 0, 10 * kTimeoutMs}},
         {kCommandLog, kCompleteLog, kCommandLog, "image partial 12000 bytes"},
         &kImageA,
         "",
         ""},
        {"GarbageBeforeACommand",
         {{concat({{0x00, 0xFF, 0x01}, command(), kImageA}), 7, 0}},
         {"garbage 3 bytes", kCommandLog, kCompleteLog},
         &kImageA,
         "",
         ""},
        {"RequestBetweenTwoImages",
         {{concat({command(), kImageA, armText, command(), kImageB}), 1000, 0}},
         {kCommandLog, kCompleteLog, kTextArmLog, kCommandLog, kCompleteLog},
         &kImageB,
         "",
         ""},
        {"BadCrcIsSkipped",
         {{concat({badCrc, armText}), 3, 0}},
         {"garbage 8 bytes", kTextArmLog},
         nullptr,
         "",
         ""},
        {"RequestsBeforeTheFirstImageByte",
         {{concat({command(), command(), armText, kImageA}), 1, 0}},
         {kCommandLog, kCommandLog, kTextArmLog, kCompleteLog},
         &kImageA,
         "",
         ""},
        {"RequestCutShortIsGarbageOnceQuiet",
         {{head(armText, 5), 1, 0}, {{}, 0, kTimeoutMs}},
         {"garbage 5 bytes"},
         nullptr,
         "",
         ""},
        {"TextShownAfterTheTextWriteValue",
         {{concat({armText, text}), 5, 0}},
         {kTextArmLog, textLog, "text \"AB\" \"\xC3\xA7\""},
         nullptr,
         "AB",
         "\xC3\xA7"},
        {"TextBlockAloneIsNotShown", {{text, 0, 0}}, {textLog}, nullptr, "", ""},
        // After an interrupted upload the device still counts picture bytes
        // until the line has been quiet for the timeout.
        {"CommandTooSoonAfterAnInterruptedUploadIsTakenAsPictureBytes",
         {{concat({command(), head(kImageA, 12000)}), 4096, 0},
          {concat({command(), kImageB}), 4096, kTimeoutMs / 2},
          {{}, 0, 10 * kTimeoutMs}},
         {kCommandLog, kCompleteLog, "garbage 12008 bytes"},
         &kMixedImage,
         "",
         ""},
        {"CommandAfterTheQuietTimeoutStartsAFreshPicture",
         {{concat({command(), head(kImageA, 12000)}), 4096, 0},
          {{}, 0, kTimeoutMs},
          {concat({command(), kImageB}), 4096, kTimeoutMs + 1}},
         {kCommandLog, "image partial 12000 bytes", kCommandLog, kCompleteLog},
         &kImageB,
         "",
         ""},
    };
}

// GoogleTest finds this overload through the namespace of ParserCase and prints the name instead
// of dumping the row's bytes.
void PrintTo(const ParserCase &c, std::ostream *os)
{
    *os << c.name;
}

class StreamParserTest : public testing::TestWithParam<ParserCase> {};

TEST_P(StreamParserTest, EventsAndScreen)
{
    const ParserCase &c = GetParam();
    StreamParser parser(kTimeoutMs);
    std::vector<std::string> log;
    const auto record = [&log](const std::vector<EmulatorEvent> &events) {
        for (const EmulatorEvent &event : events)
            log.push_back(describe(event));
    };
    for (const Step &step : c.steps) {
        if (step.bytes.empty()) {
            record(parser.tick(step.atMs));
            continue;
        }
        // The loop advances by this value, so a chunk of 0 has to become the full size or the loop
        // would never end.
        const std::size_t chunk = step.chunk == 0 ? step.bytes.size() : step.chunk;
        for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
            const std::size_t n = std::min(chunk, step.bytes.size() - at);
            record(parser.feed(step.bytes.data() + at, n, step.atMs));
        }
    }
    // Events are compared as text, so a new wording in describe() fails here just as a wrong order
    // does.
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(parser.shownImage(), c.shown == nullptr ? Bytes() : *c.shown);
    EXPECT_EQ(parser.line1(), c.line1);
    EXPECT_EQ(parser.line2(), c.line2);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, StreamParserTest, testing::ValuesIn(parserCases()),
                         [](const auto &info) { return info.param.name; });

// The answer libmodbus writes for a request the parser took off the line.
Bytes answerOf(const Bytes &request)
{
    StreamParser parser(kTimeoutMs);
    const std::vector<EmulatorEvent> events = parser.feed(request, 0);
    EXPECT_EQ(events.size(), 1u);
    if (events.empty())
        return {};
    // A pipe takes the place of the serial line: the responder writes to fds[1], the test reads
    // from fds[0].
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Bytes answer(64);
    {
        ModbusResponder responder("pipe", fds[1]);
        EXPECT_TRUE(responder.ready()) << responder.error();
        EXPECT_TRUE(responder.reply(events.front().request)) << responder.error();
    }
    // With the write end closed, read() returns 0 when no answer was written, instead of waiting
    // forever.
    close(fds[1]);
    const ssize_t got = read(fds[0], answer.data(), answer.size());
    close(fds[0]);
    answer.resize(got > 0 ? std::size_t(got) : 0);
    return answer;
}

TEST(ModbusResponderTest, WriteSingleRegisterIsEchoed)
{
    const Bytes request = command();
    EXPECT_EQ(answerOf(request), request);
}

TEST(ModbusResponderTest, WriteMultipleRegistersAnswersAddressAndQuantity)
{
    const Bytes request = writeMultiple(protocol::kTextBlockRegister, textBlock());
    // Slave, function, first register and quantity: the answer repeats these six bytes without the
    // values, so it needs a CRC of its own.
    Bytes expected = head(request, 6);
    appendCrc(&expected);
    EXPECT_EQ(answerOf(request), expected);
}

// The faulty device's answers are built by hand: the healthy one must be
// libmodbus's own, and each fault must differ from it only where it means to.
TEST(FaultReplyTest, AnswersAsLibmodbusAndBreaksOnlyWhatTheFaultBreaks)
{
    const Bytes requests[] = {writeSingle(protocol::kTextWriteRegister, 1),
                              writeMultiple(protocol::kTextBlockRegister, textBlock())};
    for (const Bytes &request : requests) {
        SCOPED_TRACE(int(request[1]));
        const Bytes normal = normalReply(request);
        EXPECT_EQ(normal, answerOf(request));

        const Bytes broken = withBadCrc(normal);
        // ASSERT, since the comparison below reads broken up to two bytes short of normal's
        // length.
        ASSERT_EQ(broken.size(), normal.size());
        EXPECT_TRUE(std::equal(normal.begin(), normal.end() - 2, broken.begin()));
        EXPECT_NE(broken, normal);

        // An exception answer sets the top bit of the function, so 6 becomes 0x86 and 16 becomes
        // 0x90, and carries the code in place of data.
        Bytes exception = {protocol::kSlaveAddress, std::uint8_t(request[1] | 0x80), 2};
        appendCrc(&exception);
        EXPECT_EQ(exceptionReply(request, 2), exception);
    }
    EXPECT_TRUE(normalReply({1, 6}).empty()) << "a stub of a request gets no answer";
}

} // namespace
