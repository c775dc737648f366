/*
 * Runs parseEmulatorOptions() over tables of argument lists, given without a program name, and
 * checks what it returns: the options when they parse, or a text and an exit status when there is
 * nothing to run. One test covers the defaults and accepted values, one the refusals with status
 * 2, and one the help text with status 0. The tests share no state.
 */
#include "emulator_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Each option, in both spellings where it takes a value, lands in its own field.
TEST(EmulatorOptions, EachOptionSetsItsField)
{
    struct Case {
        Args args;
        // A predicate instead of an expected value, since the fields differ in type.
        std::function<bool(const EmulatorCommandLine &)> holds;
    };
    // 5000000000 does not fit in 32 bits, so its row checks that the byte count is kept in a wider
    // type.
    const Case cases[] = {
        {{},
         [](const auto &o) {
             // 0 can mean "off" for the delay and the exception code, whose options start at 1;
             // the byte counts use -1, because --stop-reading-after accepts 0.
             return !o.port && o.linkPath.empty() && o.snapshotPath.empty() && !o.noWindow &&
                    o.timeoutMs == 2000 && !o.faults.silentText && !o.faults.badCrc &&
                    !o.faults.baudPace && o.faults.replyLateMs == 0 &&
                    o.faults.exceptionCode == 0 && o.faults.stopReadingAfter == -1 &&
                    o.faults.dropAfter == -1;
         }},
        {{"--port", "/dev/ttyUSB0"}, [](const auto &o) { return o.port == "/dev/ttyUSB0"; }},
        {{"--port=/dev/pts/7"}, [](const auto &o) { return o.port == "/dev/pts/7"; }},
        {{"--snapshot", "s.png"}, [](const auto &o) { return o.snapshotPath == "s.png"; }},
        {{"--link", "/tmp/display"},
         [](const auto &o) { return o.linkPath == "/tmp/display" && !o.port; }},
        {{"--link=dev/display"}, [](const auto &o) { return o.linkPath == "dev/display"; }},
        {{"--no-window"}, [](const auto &o) { return o.noWindow; }},
        {{"--timeout-ms=150"}, [](const auto &o) { return o.timeoutMs == 150; }},
        {{"--silent-text"}, [](const auto &o) { return o.faults.silentText; }},
        {{"--bad-crc"}, [](const auto &o) { return o.faults.badCrc; }},
        {{"--baud-pace"}, [](const auto &o) { return o.faults.baudPace; }},
        {{"--reply-late-ms", "400"}, [](const auto &o) { return o.faults.replyLateMs == 400; }},
        {{"--exception", "255"}, [](const auto &o) { return o.faults.exceptionCode == 255; }},
        {{"--stop-reading-after", "0"},
         [](const auto &o) { return o.faults.stopReadingAfter == 0; }},
        {{"--drop-after=5000000000"},
         [](const auto &o) { return o.faults.dropAfter == 5000000000; }},
        // Qt's own options are left for QApplication.
        {{"-qwindowgeometry", "684x408+950+0", "--no-window", "-reverse"},
         [](const auto &o) { return o.noWindow; }},
        {{"--no-window", "--bad-crc", "--exception", "3", "--"},
         [](const auto &o) {
             // A closing -- with nothing after it is accepted and leaves the options before it in
             // force.
             return o.noWindow && o.faults.badCrc && o.faults.exceptionCode == 3;
         }},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const auto &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const EmulatorOptionsResult result = parseEmulatorOptions(c.args);
        // ASSERT, because the next check dereferences the options.
        ASSERT_TRUE(result.options) << result.text;
        EXPECT_TRUE(c.holds(*result.options));
    }
}

// Every refusal is a usage error (2) that names the option as typed, with its
// dashes, and says what it takes; nothing is half applied.
TEST(EmulatorOptions, BadOptionsAreUsageErrorsThatNameTheOption)
{
    struct Case {
        Args args;
        // A fragment to look for, so the message may change around it.
        std::string said;
    };
    // Several numbers sit just outside a range: 0 and 600001 for the delay, 0 and 256 for the
    // exception code. The long row of nines is more than 64 bits can hold, so an overflow has to
    // be refused, not cut to another number.
    const Case cases[] = {
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--port"}, "'--port' needs a value"},
        {{"-qwindowgeometry"}, "'-qwindowgeometry' needs a value"},
        {{"-q"}, "unexpected argument '-q'"},
        {{"--no-window=yes"}, "'--no-window' takes no value"},
        {{"--bad-crc=1"}, "'--bad-crc' takes no value"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--", "extra"}, "unexpected argument 'extra'"},
        {{"--timeout-ms", "never"}, "--timeout-ms needs a positive number of milliseconds"},
        {{"--timeout-ms", "0"}, "--timeout-ms needs"},
        {{"--reply-late-ms", "0"}, "--reply-late-ms needs a number of milliseconds from 1"},
        {{"--reply-late-ms", "600001"}, "--reply-late-ms needs"},
        {{"--reply-late-ms", "12ms"}, "--reply-late-ms needs"},
        {{"--exception", "0"}, "--exception needs a Modbus exception code from 1 to 255"},
        {{"--exception", "256"}, "--exception needs"},
        {{"--stop-reading-after", "-1"}, "--stop-reading-after needs a number of bytes"},
        {{"--drop-after", "0"}, "--drop-after needs a number of bytes from 1"},
        {{"--drop-after", "99999999999999999999"}, "--drop-after needs"},
        {{"--link"}, "'--link' needs a value"},
        // The link is to the emulator's own pseudo-terminal, whatever the order.
        {{"--port", "/dev/ttyUSB0", "--link", "d"}, "--link names the emulator's own"},
        {{"--link=d", "--port=/dev/ttyUSB0", "--"}, "does not go with --port"},
    };
    for (const Case &c : cases) {
        // front() needs at least one argument, which each row of this table has.
        SCOPED_TRACE(c.args.front());
        const EmulatorOptionsResult result = parseEmulatorOptions(c.args);
        EXPECT_FALSE(result.options);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.text.find(c.said), std::string::npos) << result.text;
        // Whatever the complaint, the text also points the user to --help.
        EXPECT_NE(result.text.find("--help"), std::string::npos) << result.text;
    }
}

TEST(EmulatorOptions, HelpListsEveryOption)
{
    // The second list puts a valid option first: help is still answered, and no options come back.
    for (const Args &args : {Args{"-h"}, Args{"--bad-crc", "--help"}}) {
        const EmulatorOptionsResult result = parseEmulatorOptions(args);
        EXPECT_FALSE(result.options);
        // Help was asked for, so the status is success, unlike the 2 of a usage error.
        EXPECT_EQ(result.status, 0);
        // A new option has to be added to this list by hand; the test can't notice one that is
        // absent from it.
        for (const char *name : {"--port", "--link", "--snapshot", "--no-window", "--timeout-ms",
                                 "--silent-text", "--reply-late-ms", "--bad-crc", "--exception",
                                 "--baud-pace", "--stop-reading-after", "--drop-after"})
            EXPECT_NE(result.text.find(name), std::string::npos) << name;
    }
}

} // namespace
