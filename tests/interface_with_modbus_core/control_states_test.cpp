/*
 * Pins which controls are enabled, what the connect button says and whether the port is open in
 * five states of the program. Each table row carries a function that brings a new harness into its
 * state, and check() runs it and compares the result. The last test looks at the lost-link state
 * again for its message and its single close.
 */
#include "program_fixture.h"

#include <functional>

namespace {

constexpr bool on = true;
constexpr bool off = false;

struct StateCase {
    const char *name;
    std::function<void(ProgramHarness &)> reach;
    // selector, refresh, choose file, load, send image, txt_1, txt_2, send text
    std::array<bool, 8> enabled;
    const char *connectLabel;
    bool rawOpen;
    bool connected;
};

// The failure is armed after connecting, so the connect succeeds and the first byte the load
// writes is the one that fails.
void loadWithFailingLine(ProgramHarness &h)
{
    h.connect();
    h.opener.log->failAfter = 0;
    h.chooseAndLoad(writePicture(h.filePath("a.png")));
}

void check(const StateCase &c)
{
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    c.reach(h);
    // This order must match the order of the flags in StateCase::enabled, because the two are
    // compared by index.
    const Control keysInOrder[] = {Control::PortSelector, Control::Refresh,   Control::ChooseFile,
                                   Control::LoadImage,    Control::SendImage, Control::Line1,
                                   Control::Line2,        Control::SendText};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(h.enabled(keysInOrder[i]), c.enabled[i]) << keyOf(keysInOrder[i]);
    EXPECT_EQ(h.window.text(Control::Connect), c.connectLabel);
    // The null test comes first because there may be no raw channel at all, which counts as not
    // open.
    EXPECT_EQ(h.program.arduino() != nullptr && h.program.arduino()->isOpen(), c.rawOpen);
    EXPECT_EQ(h.program.b(), c.connected);
}

TEST(ControlStates, StartConnectedDisconnectedAndLinkLost)
{
    const StateCase cases[] = {
        {"start",
         [](ProgramHarness &) {},
         {on, on, off, off, off, off, off, off},
         "Conectar",
         false,
         false},
        {"connected",
         [](ProgramHarness &h) { h.connect(); },
         {off, off, on, off, off, on, on, on},
         "Desconectar",
         true,
         true},
        {"connected, file loaded",
         [](ProgramHarness &h) {
             h.connect();
             h.chooseAndLoad(writePicture(h.filePath("a.png")));
         },
         {off, off, on, off, on, on, on, on},
         "Desconectar",
         true,
         true},
        {"disconnected",
         [](ProgramHarness &h) {
             h.connect();
             h.chooseAndLoad(writePicture(h.filePath("a.png")));
             h.click(Control::Connect);
         },
         {on, on, off, off, off, off, off, off},
         "Conectar",
         false,
         false},
        {"link lost",
         loadWithFailingLine,
         {on, on, on, off, off, on, on, on},
         "Conectar",
         false,
         false},
    };
    for (const StateCase &c : cases)
        check(c);
}

TEST_F(ProgramFixture, LinkLostSaysSoOnceAndClosesTheChannel)
{
    // The fixture is itself a ProgramHarness, so the table's helper works on it directly.
    loadWithFailingLine(*this);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Porta desconectada."});
    EXPECT_EQ(opener.log->closes, 1);
}

} // namespace
