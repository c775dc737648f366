#include "crc16.h"
#include "fault_reply.h"
#include "modbus_request.h"
#include "modbus_responder.h"
#include "protocol.h"
#include "register_read.h"
#include "request_frame.h"
#include "stream_parser.h"

#include <gtest/gtest.h>
#include <modbus.h>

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

// A request of any function: slave 1, the function, its data and the CRC.
Bytes request(std::uint8_t function, Bytes data)
{
    Bytes frame(2 + data.size());
    frame[0] = protocol::kSlaveAddress;
    frame[1] = function;
    std::copy(data.begin(), data.end(), frame.begin() + 2);
    appendCrc(&frame);
    return frame;
}

Bytes readHolding(std::uint16_t address, std::uint16_t quantity)
{
    return request(kReadHoldingRegisters,
                   {std::uint8_t(address >> 8), std::uint8_t(address & 0xFF),
                    std::uint8_t(quantity >> 8), std::uint8_t(quantity & 0xFF)});
}

Bytes command()
{
    return writeSingle(protocol::kImageModeRegister, protocol::kImageModeValue);
}

// A transfer image whose every byte depends on the seed, so that a picture
// shifted by a few bytes or mixed with another is told apart.
Bytes transferImage(std::uint8_t seed)
{
    Bytes image(protocol::kTransferImageBytes);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(i * 31 + seed + i / 251);
    return image;
}

// Line 1 "AB", line 2 "ç" (0xE7 in Latin-1), as the program sends them.
std::vector<std::uint16_t> textBlock()
{
    std::vector<std::uint16_t> block(protocol::kTextBlockRegisters, 0);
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
        frame.back() ^= 0x5A;
        return frame;
    }();
    const Bytes armText = writeSingle(protocol::kTextWriteRegister, protocol::kTextWriteValue);
    const Bytes text = writeMultiple(protocol::kTextBlockRegister, textBlock());
    const std::string textLog = "write-multiple " + std::to_string(protocol::kTextBlockRegister) +
                                " x" + std::to_string(protocol::kTextBlockRegisters);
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
        // A master's other requests are taken off the line whole, each as long
        // as its function makes it, and leave the screen as it was.
        {"ReadsAndOtherFunctionsAreRequests",
         {{concat({armText, readHolding(16000, 32), request(4, {0, 0, 0, 1}), request(17, {}),
                   request(15, {0, 0, 0, 10, 2, 0xFF, 0x03}), request(43, {14, 1, 0}), text}),
           3, 0}},
         {kTextArmLog, "read-holding 16000 x32", "request function=4", "request function=17",
          "request function=15", "request function=43", textLog, "text \"AB\" \"\xC3\xA7\""},
         nullptr,
         "AB",
         "\xC3\xA7"},
        // A user-defined code tells no length: its bytes are skipped, and what
        // follows is still found.
        {"UserDefinedFunctionIsGarbage",
         {{concat({request(0x41, {1, 2}), armText}), 0, 0}},
         {"garbage 6 bytes", kTextArmLog},
         nullptr,
         "",
         ""},
        {"ReadBeforeTheFirstImageByte",
         {{concat({command(), readHolding(protocol::kImageModeRegister, 1), kImageA}), 1000, 0}},
         {kCommandLog, "read-holding 27001 x1", kCompleteLog},
         &kImageA,
         "",
         ""},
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
        const std::size_t chunk = step.chunk == 0 ? step.bytes.size() : step.chunk;
        for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
            const std::size_t n = std::min(chunk, step.bytes.size() - at);
            record(parser.feed(step.bytes.data() + at, n, step.atMs));
        }
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(parser.shownImage(), c.shown == nullptr ? Bytes() : *c.shown);
    EXPECT_EQ(parser.line1(), c.line1);
    EXPECT_EQ(parser.line2(), c.line2);
}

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
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Bytes answer(64);
    {
        ModbusResponder responder("pipe", fds[1]);
        EXPECT_TRUE(responder.ready()) << responder.error();
        EXPECT_TRUE(responder.reply(events.front().request)) << responder.error();
    }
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
        ASSERT_EQ(broken.size(), normal.size());
        EXPECT_TRUE(std::equal(normal.begin(), normal.end() - 2, broken.begin()));
        EXPECT_NE(broken, normal);

        Bytes exception = {protocol::kSlaveAddress, std::uint8_t(request[1] | 0x80), 2};
        appendCrc(&exception);
        EXPECT_EQ(exceptionReply(request, 2), exception);
    }
    EXPECT_TRUE(normalReply({1, 6}).empty()) << "a stub of a request gets no answer";
}

// libmodbus's own slave answering the same request from a mapping of every
// holding register: what a healthy answer must be byte for byte.
Bytes libmodbusAnswer(const Bytes &request, const std::vector<std::uint16_t> &registers)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    modbus_t *ctx = modbus_new_rtu("pipe", protocol::kBaudRate, 'N', 8, 1);
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, int(registers.size()), 0);
    std::copy(registers.begin(), registers.end(), mapping->tab_registers);
    modbus_set_socket(ctx, fds[1]);
    modbus_set_slave(ctx, protocol::kSlaveAddress);
    modbus_reply(ctx, request.data(), int(request.size()), mapping);
    modbus_mapping_free(mapping);
    modbus_free(ctx);
    close(fds[1]);
    Bytes answer(512);
    const ssize_t got = read(fds[0], answer.data(), answer.size());
    close(fds[0]);
    answer.resize(got > 0 ? std::size_t(got) : 0);
    return answer;
}

// Read Holding Registers within the text and image registers gives their
// values as libmodbus's slave would; everything else the exception a slave
// gives (Modbus Application Protocol V1.1b3, 6.3 and 7), the quantity checked
// before the address.
TEST(RegisterReadTest, ReadsKnownRegistersAndRefusesTheRest)
{
    std::vector<std::uint16_t> registers(protocol::kRegisterSpace, 0);
    registers[protocol::kTextWriteRegister] = protocol::kTextWriteValue;
    registers[protocol::kImageModeRegister] = 0xBEEF;
    registers[protocol::kTextBlockRegister] = 0x4142;
    registers[protocol::kTextBlockRegister + 31] = 0xE700;
    registers[100] = 5; // written once, but no register of the device's

    struct Case {
        const char *name;
        Bytes request;
        int exception; // 0: the registers' values
    };
    const Case cases[] = {
        {"TextWrite", readHolding(12901, 1), 0},
        {"WholeTextBlock", readHolding(16000, 32), 0},
        {"LastTwoOfTheBlock", readHolding(16030, 2), 0},
        {"ImageMode", readHolding(27001, 1), 0},
        {"PastTheBlock", readHolding(16031, 2), 2},
        {"BeforeTheBlock", readHolding(15999, 2), 2},
        {"BesideTextWrite", readHolding(12900, 2), 2},
        {"FromTextWriteToTheBlock", readHolding(12901, 125), 2},
        {"WrittenButUnknown", readHolding(100, 1), 2},
        {"LastAddress", readHolding(65535, 1), 2},
        {"NoRegisters", readHolding(16000, 0), 3},
        {"MoreThan125", readHolding(16000, 126), 3},
        {"MoreThan125Elsewhere", readHolding(100, 2000), 3},
        {"ReadInputRegisters", request(4, {0x3E, 0x80, 0, 1}), 1},
        {"WriteSingleCoil", request(5, {0, 0, 0xFF, 0}), 1},
        {"ReportServerId", request(17, {}), 1},
        {"ReadWriteMultiple", request(23, {0x3E, 0x80, 0, 1, 0x3E, 0x80, 0, 1, 2, 0, 1}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadAnswer answer = answerRead(c.request, registers);
        EXPECT_EQ(answer.exception, c.exception);
        if (c.exception != 0) {
            EXPECT_EQ(answer.frame, exceptionReply(c.request, std::uint8_t(c.exception)));
            continue;
        }
        EXPECT_EQ(answer.frame, libmodbusAnswer(c.request, registers));
        EXPECT_EQ(answer.frame.size(), 5 + 2 * std::size_t(c.request[5]));
    }
    // Quantities libmodbus refuses too, with the same code.
    for (const Bytes &request : {readHolding(16000, 0), readHolding(16000, 126)})
        EXPECT_EQ(answerRead(request, registers).frame, libmodbusAnswer(request, registers));
}

} // namespace
