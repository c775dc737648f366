// Two displayctl processes on one port, the device being the emulator: the
// second is refused at once as busy, and the first one's picture arrives whole.
#include "child_process.h"
#include "emulator_process.h"
#include "picture_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::string contents(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A status of -1 means no child has been waited for yet; the duration covers the child's whole
// life, from before its launch until its exit has been collected.
struct Refusal {
    int status = -1;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

// Runs displayctl as child processes whose stdout and stderr go to files named after the run.
// Children alive at the same time need different names, or their output would mix in one file.
class DisplayctlPortHolders : public testing::Test {
protected:
    pid_t start(std::vector<std::string> args, const std::string &name) const
    {
        // The arguments come by value, so putting the program's path in front leaves the caller's
        // list as it was, ready for another run.
        args.insert(args.begin(), DISPLAYCTL_PATH);
        return startProcess(args, {m_dir.file(name + ".out")}, {m_dir.file(name + ".err")});
    }
    Refusal run(const std::vector<std::string> &args, const std::string &name) const
    {
        Refusal result;
        const auto begin = std::chrono::steady_clock::now();
        result.status = waitForExit(start(args, name));
        result.took = std::chrono::steady_clock::now() - begin;
        result.err = contents(m_dir.file(name + ".err"));
        return result;
    }
    std::string err(const std::string &name) const { return contents(m_dir.file(name + ".err")); }
    std::string picture() const { return writePicture(m_dir.file("in.png")); }

private:
    TempDir m_dir{"displayctl-port"};
};

// A second sender, of either kind, while send-image streams at the line's pace.
TEST_F(DisplayctlPortHolders, ASecondSenderDuringSendImageIsRefusedAtOnceAndThePictureArrivesWhole)
{
    const std::string image = picture();
    struct Case {
        const char *name;
        std::vector<std::string> args; // after the port
    };
    const Case cases[] = {
        {"send-text (Modbus channel)", {"send-text", "{port}", "Olá", "Linha 2"}},
        {"send-image (raw channel)", {"send-image", "{port}", image}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new emulator for each case keeps its log free of the previous case's lines, which the
        // searches below would otherwise find.
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace"});
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        const pid_t upload = start({"send-image", port, image}, "upload");
        ASSERT_GE(upload, 0);
        // Waiting until the device has seen the image command proves that the upload already holds
        // the port. Started earlier, the second process might open the port first and the roles
        // would be swapped.
        ASSERT_TRUE(emulator.waitForLog("command image-mode=", 10s)) << emulator.log();

        std::vector<std::string> args = c.args;
        // The port's name is known only once the emulator runs, so the "{port}" placeholder, the
        // argument after the command, is filled in on a copy.
        args[1] = port;
        const Refusal second = run(args, "second");
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("Não foi possível conectar a porta " + port +
                                  ": a porta está em uso por outro programa"),
                  std::string::npos)
            << second.err;
        EXPECT_EQ(second.err.find("tentativas"), std::string::npos) << "no retries: " << second.err;
        // One retry pause is a second; the refusal needs none.
        EXPECT_LT(second.took, 1s);

        EXPECT_EQ(waitForExit(upload), 0) << err("upload");
        EXPECT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
        EXPECT_EQ(emulator.log().find("image partial"), std::string::npos) << emulator.log();
        // With send-text as the second sender, this shows that its text never reached the device.
        // The check has to precede the run below, which sends the same text successfully.
        EXPECT_EQ(emulator.log().find("text \""), std::string::npos) << emulator.log();
        EXPECT_EQ(emulator.log().find("garbage"), std::string::npos) << emulator.log();

        // Free again once the upload is over.
        const Refusal after = run(args, "after");
        // The very arguments refused before now succeed, so the refusal came from the held port
        // and not from the command line.
        EXPECT_EQ(after.status, 0) << after.err;
    }
}

} // namespace
