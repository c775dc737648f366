// displayctl send-text: the requests on the line, their trace with the CRC,
// and devices that answer late, wrongly or not at all.
#include "displayctl_fixture.h"

#include "child_process.h"
#include "emulator_process.h"
#include "modbus_slave.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST_F(Displayctl, SendTextTraceShowsEachRequestAndAnswerWithItsCrc)
{
    PtyPair line;
    ModbusSlave device(line.deviceEnd());
    Outcome r = run({"send-text", "--trace", line.programEnd(), "AB", "C"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string textWrite = "01 06 32 65 00 01 56 AD";
    EXPECT_NE(r.err.find(" -> " + textWrite + "  escravo 1, escreve registrador 12901 = 1, CRC ok"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find(" <- " + textWrite + "  escravo 1, confirma registrador 12901 = 1, CRC ok"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" -> 01 10 3E 80 00 20 40 41 42 00 00"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" <- 01 10 3E 80 00 20 CD D1  escravo 1, confirma registradores 16000 a "
                         "16031 (32), CRC ok"),
              std::string::npos)
        << r.err;

    device.setMode(ModbusSlave::Mode::Garbled);
    r = run({"send-text", "--trace", "--retries", "0", line.programEnd(), "AB", "C"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" <- 01 06 32 65 00 01 A9 52  escravo 1, confirma registrador 12901 = 1, "
                         "CRC errado (o certo seria 56 AD)"),
              std::string::npos)
        << r.err;

    device.setMode(ModbusSlave::Mode::Silent);
    r = run({"send-text", "--trace", "--timeout-ms", "100", "--retries", "2", line.programEnd(),
             "AB", "C"});
    EXPECT_EQ(r.status, 1);
    std::size_t sent = 0, unanswered = 0;
    for (std::size_t at = r.err.find(" -> " + textWrite); at != std::string::npos;
         at = r.err.find(" -> " + textWrite, at + 1))
        ++sent;
    for (std::size_t at = r.err.find(" !! sem resposta"); at != std::string::npos;
         at = r.err.find(" !! sem resposta", at + 1))
        ++unanswered;
    EXPECT_EQ(sent, 3u) << "the request and two repeats: " << r.err;
    EXPECT_EQ(unanswered, 3u) << r.err;
    EXPECT_NE(r.err.find("displayctl: " + line.programEnd() + ": Falha ao enviar o texto"),
              std::string::npos)
        << r.err;
}

TEST_F(Displayctl, SendTextReachesTheDevice)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty());
    const Outcome r = run({"send-text", port, "Olá", "Linha 2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(emulator.waitForLog("text \"Olá\" \"Linha 2\"", 5s)) << emulator.log();
}

// A device that answers the text requests wrongly or not at all: the send
// fails, names the first write, and the device shows no text.
TEST_F(Displayctl, SendTextToAFaultyDeviceFailsAndSaysWhy)
{
    const DeviceFault faults[] = {
        {"silent", {"--silent-text"}, "o dispositivo não respondeu"},
        {"late", {"--reply-late-ms", "1000"}, "o dispositivo não respondeu"},
        {"garbling", {"--bad-crc"}, "a resposta do dispositivo chegou corrompida"},
        {"refusing", {"--exception", "2"}, "o dispositivo recusou o pedido"},
        {"pulled line", {"--drop-after", "1"}, "Falha ao enviar o texto"},
    };
    for (const DeviceFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, fault.emulatorArgs);
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        const Outcome r = run({"send-text", port, "a", "b"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("registrador 12901"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(fault.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(emulator.log().find("text \""), std::string::npos) << emulator.log();
    }
}

// A device that answers later than the 0.3 s timeout answers the repeat of
// each request too, and that answer comes while the next request waits: it is
// set aside, so the send succeeds whenever each write is confirmed within its
// 2 x 0.3 s. An answer 600 ms late can only come as that time ends: the 12901
// write is not confirmed, the block never goes out, and the device shows no text.
TEST_F(Displayctl, SendTextToALateDeviceSucceedsWhenEachWriteIsConfirmedInTime)
{
    struct Case {
        const char *lateMs;
        int status;
        const char *inStderr; // empty: nothing at all
    };
    const Case cases[] = {
        {"250", 0, ""},
        {"310", 0, ""},
        {"450", 0, ""},
        {"600", 1, "registrador 12901: o dispositivo não respondeu ("},
    };
    // All four at once, each on an emulator and a line of its own, to keep the time down.
    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    std::vector<pid_t> senders;
    for (const Case &c : cases) {
        emulators.push_back(std::make_unique<EmulatorProcess>(
            DISPLAY_EMULATOR_PATH, std::vector<std::string>{"--reply-late-ms", c.lateMs}));
        const std::string port = emulators.back()->waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulators.back()->log();
        const std::string name = std::string("late-") + c.lateMs;
        senders.push_back(startProcess({DISPLAYCTL_PATH, "send-text", port, "Olá", "Linha 2"},
                                       {path(name + ".out")}, {path(name + ".err")}));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("--reply-late-ms ") + c.lateMs);
        ASSERT_GE(senders[i], 0);
        EXPECT_EQ(waitForExit(senders[i]), c.status);
        const std::string name = std::string("late-") + c.lateMs;
        const std::string err = read(path(name + ".err"));
        if (*c.inStderr == 0) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.inStderr), std::string::npos) << err;
        }
        EXPECT_EQ(read(path(name + ".out")), "");
        // Confirmed means shown: the device showed the text before it answered.
        if (c.status == 0) {
            EXPECT_NE(emulators[i]->log().find("text \"Olá\" \"Linha 2\""), std::string::npos)
                << emulators[i]->log();
        } else {
            EXPECT_EQ(emulators[i]->log().find("text \""), std::string::npos)
                << emulators[i]->log();
        }
    }
}

} // namespace
