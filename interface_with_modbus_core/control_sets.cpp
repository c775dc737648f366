/*
 * Describes how the window's controls change when the link is made, ended or lost, as constant
 * tables keyed by Control, and applies a table through the Ui interface. Callers see the tables
 * only as spans, so one loop serves lists of different lengths.
 */
#include "control_sets.h"

#include "controls.h"

namespace {

using enum ControlChange::Kind;

constexpr ControlChange kConnected[] = {
    {Control::Connect, Label, kDisconnectLabel},
    {Control::Refresh, Disable},
    {Control::ChooseFile, Enable},
    {Control::PortSelector, Disable},
    {Control::SendText, Enable},
    {Control::Line1, Enable},
    {Control::Line2, Enable},
};

// Undoes every entry of the connected table and also disables loading and sending, which may have
// been enabled since. The button's text comes from labelOf, so it can't drift from the label
// defined there.
constexpr ControlChange kDisconnected[] = {
    {Control::Connect, Label, labelOf(Control::Connect)},
    {Control::LoadImage, Disable},
    {Control::SendImage, Disable},
    {Control::ChooseFile, Disable},
    {Control::Refresh, Enable},
    {Control::PortSelector, Enable},
    {Control::SendText, Disable},
    {Control::Line1, Disable},
    {Control::Line2, Disable},
};

// Leaves the file button and the text controls usable: a text send still works
// after a lost raw link, since it opens its own channel.
constexpr ControlChange kLinkLost[] = {
    {Control::Connect, Label, labelOf(Control::Connect)},
    {Control::LoadImage, Disable},
    {Control::SendImage, Disable},
    {Control::Refresh, Enable},
    {Control::PortSelector, Enable},
};

} // namespace

// The spans copy nothing; they stay valid because the arrays behind them have static storage.
const std::span<const ControlChange> kConnectedControls{kConnected};
const std::span<const ControlChange> kDisconnectedControls{kDisconnected};
const std::span<const ControlChange> kLinkLostControls{kLinkLost};

void applyControls(Ui &ui, std::span<const ControlChange> changes)
{
    for (const ControlChange &change : changes) {
        switch (change.kind) {
        case Enable:
            ui.setControlEnabled(change.control, true);
            break;
        case Disable:
            ui.setControlEnabled(change.control, false);
            break;
        case Label:
            ui.setText(change.control, change.label);
            break;
        }
    }
}
