/*
 * Checks which port names are offered on each platform, how long a probe may take and how a port
 * name becomes a path to open. The directory listing and the probe are passed in as functions, so
 * the rules of every platform run on any machine without real ports. Candidates come from the
 * platform's naming rule, and the list keeps those the probe accepts, in the same order. Two
 * tables of cases feed the parameterised tests, and separate tests cover the edges of the naming
 * rule and a probe that hangs.
 */
#include "port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

using Names = std::vector<std::string>;

// A /dev listing in the order a directory yields it: unsorted on purpose.
const Names kDev = {"ttyUSB1", "tty",     "tty0",         "ttyS0",   "tty.usbserial-A1",
                    "pts",     "ttyACM0", "tty63",        "ttyUSB0", "cu.usbserial-A1",
                    ".ttyX",   "console", "tty.Bluetooth"};

struct ListingCase {
    const char *name;
    Platform platform;
    // What the fake probe accepts. It may hold names that are no candidates, such as /dev/tty0 on
    // Linux, to show that opening is not enough to be listed.
    std::set<std::string> openable;
    Names expected;
};

// googletest finds this through the argument's namespace, so it must stay beside the struct.
// Without it a failure would print the case as raw bytes.
void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListingTable : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingTable, KeepsCandidateOrderAndDropsPortsThatDoNotOpen)
{
    const ListingCase &c = GetParam();
    Names probed;
    // EXPECT and not ASSERT, because a fatal assertion returns nothing and cannot be used in a
    // function with a result.
    const auto listing = [](const std::string &dir) {
        EXPECT_EQ(dir, "/dev");
        return kDev;
    };
    const auto probe = [&](const std::string &port) {
        probed.push_back(port);
        return c.openable.count(port) > 0;
    };
    EXPECT_EQ(listPorts(c.platform, listing, probe), c.expected);
    // The recorded calls are compared with a fresh candidate list, so a skipped, repeated or
    // reordered probe fails even when the resulting list is right.
    EXPECT_EQ(probed, candidatePorts(c.platform, listing)) << "every candidate probed, in order";
}

// In the Linux case ttyS0 is a candidate but does not open, while tty and tty0 open but are no
// candidates, so three names remain. In the Windows case the set sorts as text (COM10, COM256,
// COM3), so the expected COM3, COM10, COM256 can only come from the numeric order of the
// candidates.
INSTANTIATE_TEST_SUITE_P(
    Platforms, ListingTable,
    testing::Values(ListingCase{"Linux",
                                Platform::Linux,
                                {"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM0", "/dev/tty",
                                 "/dev/tty0"},
                                {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"}},
                    ListingCase{"Cygwin", Platform::Cygwin, {"/dev/ttyS0"}, {"/dev/ttyS0"}},
                    ListingCase{"MacOS",
                                Platform::MacOS,
                                {"/dev/tty.usbserial-A1", "/dev/tty.Bluetooth", "/dev/ttyUSB0"},
                                {"/dev/tty.usbserial-A1", "/dev/tty.Bluetooth"}},
                    ListingCase{"WindowsNoneOpen", Platform::Windows, {}, {}},
                    ListingCase{"Windows",
                                Platform::Windows,
                                {"COM256", "COM3", "COM10"},
                                {"COM3", "COM10", "COM256"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Of the 13 names four pass: tty has nothing after it, tty0 and tty63 go on with a digit,
// tty.usbserial-A1 with a dot, and .ttyX does not begin with tty.
TEST(Candidates, LinuxTakesOnlyTtyFollowedByALetterInDirectoryOrder)
{
    const Names names = candidatePorts(Platform::Linux, [](const std::string &) { return kDev; });
    EXPECT_EQ(names, (Names{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}));
}

TEST(Candidates, WindowsIsCom1ToCom256Ascending)
{
    const Names names = candidatePorts(Platform::Windows, [](const std::string &) -> Names {
        ADD_FAILURE() << "Windows lists no directory";
        return {};
    });
    // Stops here on a wrong size, since the loop indexes up to names[255], which must be COM256.
    ASSERT_EQ(names.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(names[i], "COM" + std::to_string(i + 1));
}

TEST(Candidates, OtherPlatformFailsWithUnsupportedPlatform)
{
    // Caught by hand because the text of the error is checked too, not only its type.
    try {
        candidatePorts(Platform::Other, [](const std::string &) { return kDev; });
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Unsupported platform");
    }
}

TEST(Candidates, NoPortsGivesAnEmptyList)
{
    EXPECT_TRUE(listPorts(
                    Platform::Linux,
                    [](const std::string &) {
                        // The probe accepts everything, so the empty result comes from the naming
                        // rule alone.
                        return Names{"tty", "null"};
                    },
                    [](const std::string &) { return true; })
                    .empty());
}

TEST(Probe, AProbeThatBlocksIsAbandonedAfterItsTimeout)
{
    // Outlives the test: the abandoned probe thread still holds it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable release;
        bool released = false;
    };
    // Shared ownership: the lambda keeps its own copy, so the mutex and the condition outlive this
    // function if the abandoned thread is slow to wake.
    auto gate = std::make_shared<Gate>();
    const auto blocking = [gate](const std::string &) {
        std::unique_lock lock(gate->mutex);
        // The predicate covers a spurious wake-up and also a release that comes before the thread
        // starts to wait.
        gate->release.wait(lock, [&] { return gate->released; });
        return true;
    };
    EXPECT_FALSE(probeWithin(blocking, "/dev/ttyStuck", std::chrono::milliseconds(50)));
    {
        // Lets the abandoned thread finish instead of leaving it blocked for the rest of the test
        // run.
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->release.notify_all();
    // A probe that answers in time has its own answer passed on, whether true or false.
    EXPECT_TRUE(probeWithin([](const std::string &) { return true; }, "/dev/ttyOk",
                            std::chrono::seconds(5)));
    EXPECT_FALSE(probeWithin([](const std::string &) { return false; }, "/dev/ttyNo",
                             std::chrono::seconds(5)));
}

struct DevicePathCase {
    const char *name;
    Platform platform;
    std::string port;
    std::string expected;
};

void PrintTo(const DevicePathCase &c, std::ostream *os)
{
    *os << c.name;
}

class DevicePathTable : public testing::TestWithParam<DevicePathCase> {};

TEST_P(DevicePathTable, OnlyWindowsPortsFromCom10OnGoThroughTheDeviceNamespace)
{
    EXPECT_EQ(portDevicePath(GetParam().platform, GetParam().port), GetParam().expected);
}

// Windows reserves only COM1 to COM9 as plain names, so COM9 stays as it is and COM10 gets the
// device prefix, whose backslashes are doubled in the literal. Names that are not COM followed by
// a number are left alone, and so is COM10 on Linux: the platform decides, not the name.
INSTANTIATE_TEST_SUITE_P(
    Names, DevicePathTable,
    testing::Values(DevicePathCase{"Com1", Platform::Windows, "COM1", "COM1"},
                    DevicePathCase{"Com9", Platform::Windows, "COM9", "COM9"},
                    DevicePathCase{"Com10", Platform::Windows, "COM10", "\\\\.\\COM10"},
                    DevicePathCase{"Com256", Platform::Windows, "COM256", "\\\\.\\COM256"},
                    DevicePathCase{"NotANumber", Platform::Windows, "COMX1", "COMX1"},
                    DevicePathCase{"LowerCase", Platform::Windows, "com10", "com10"},
                    DevicePathCase{"Bare", Platform::Windows, "COM", "COM"},
                    DevicePathCase{"LinuxDevice", Platform::Linux, "/dev/ttyUSB10",
                                   "/dev/ttyUSB10"},
                    DevicePathCase{"LinuxNamedCom", Platform::Linux, "COM10", "COM10"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
