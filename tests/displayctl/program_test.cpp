// displayctl as a whole: --help, --version and usage errors, and list-ports.
#include "displayctl_fixture.h"

#include "serial_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

using namespace std::chrono_literals;

TEST_F(Displayctl, HelpVersionAndUsageErrors)
{
    // The status must match exactly, the two texts only as substrings. An empty text is found in
    // any output, so it checks nothing by itself; the last check of the loop covers the stream
    // that must stay silent.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inStdout;
        std::string inStderr;
    };
    // Nothing here writes the picture: the usage errors have to be reported from the arguments
    // alone, with status 2, before a missing file could matter.
    const std::string a = "/dev/ttyX", f = path("in.png");
    const Case cases[] = {
        {{"--version"}, 0, "displayctl ", ""},
        {{"--help"}, 0, "Uso: displayctl [opções] COMANDO", ""},
        {{"convert", "--help"}, 0, "Uso: displayctl convert [opções] ENTRADA.png", ""},
        {{"send-image", "-h"}, 0, "--settle-ms MS", ""},
        {{"send-text", "--help"}, 0, "--timeout-ms MS", ""},
        {{"list-ports", "--version"}, 0, "displayctl ", ""},
        {{}, 2, "", "displayctl: falta o comando\ndisplayctl: Tente 'displayctl --help'."},
        {{"frobnicate"}, 2, "", "displayctl: comando desconhecido 'frobnicate'"},
        {{"convert", f}, 2, "", "displayctl: faltam argumentos: ENTRADA.png SAÍDA.bin|-"},
        {{"convert", f, "a", "b"}, 2, "", "displayctl: argumentos a mais: b"},
        {{"convert", "--preview"}, 2, "", "displayctl: falta o valor depois de '--preview'"},
        // Named as typed, dashes and all.
        {{"send-image", "--frob", a, f}, 2, "", "displayctl: opção desconhecida '--frob'\n"},
        {{"send-image", "-z", a, f}, 2, "", "displayctl: opção desconhecida '-z'\n"},
        {{"send-image", "--frob=1", a, f}, 2, "", "displayctl: opção desconhecida '--frob'\n"},
        {{"send-image", "--settle-ms", "-5", a, f}, 2, "", "--settle-ms quer um número"},
        {{"send-text", "--timeout-ms", "0", a, "x", "y"}, 2, "", "--timeout-ms quer um número"},
        {{"send-text", "--retries=lots", a, "x", "y"}, 2, "", "--retries quer um número"},
        {{"list-ports", "extra"}, 2, "", "displayctl list-ports --help"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.inStdout), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
        // Each run may speak on one stream only: status 0 requires an empty stderr, any other
        // status an empty stdout.
        EXPECT_EQ(c.status == 0 ? r.err : r.out, "");
    }
}

// The plain list must equal what serial_ports() returns, in the same order, one name per line. On
// a machine without ports the expected output is simply empty.
TEST_F(Displayctl, ListPortsFollowsTheWindowsRule)
{
    const Outcome r = run({"list-ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const std::string &port : serial_ports())
        expected += port + "\n";
    EXPECT_EQ(r.out, expected);
    const Outcome detailed = run({"list-ports", "-l"});
    EXPECT_EQ(detailed.status, 0) << detailed.err;
    std::istringstream lines(detailed.out);
    std::string first;
    std::getline(lines, first);
    // The long form's first line must begin with the same port, its name ending at the first
    // double space. Without a double space find gives npos and the whole line is compared.
    EXPECT_EQ(first.substr(0, first.find("  ")), r.out.substr(0, r.out.find('\n')));
}

} // namespace
