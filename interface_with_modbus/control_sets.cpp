/*
 * Holds the control changes for three link states as constant tables and plays a chosen one onto
 * the window. A table lists only the controls it changes, so a control it leaves out keeps
 * whatever state earlier events gave it.
 */
#include "interface_with_modbus/control_sets.h"

#include "window/keys.h"

namespace {

using enum ControlChange::Kind;

// The load and send buttons are absent because connecting alone doesn't make them usable: choosing
// a file enables loading, and a successful load enables sending.
constexpr ControlChange kConnected[] = {
    {keys::kConnect, Label, "Desconectar"},
    {keys::kRefresh, Disable},
    {keys::kChooseFile, Enable},
    {keys::kPortSelector, Disable},
    {keys::kSendText, Enable},
    {keys::kLine1, Enable},
    {keys::kLine2, Enable},
};

constexpr ControlChange kDisconnected[] = {
    {keys::kConnect, Label, "Conectar"}, {keys::kLoadImage, Disable}, {keys::kSendImage, Disable},
    {keys::kChooseFile, Disable},        {keys::kRefresh, Enable},    {keys::kPortSelector, Enable},
    {keys::kSendText, Disable},          {keys::kLine1, Disable},     {keys::kLine2, Disable},
};

// Leaves the file button and the text controls usable: a text send still works
// after a lost raw link, since it opens its own channel.
constexpr ControlChange kLinkLost[] = {
    {keys::kConnect, Label, "Conectar"}, {keys::kLoadImage, Disable},
    {keys::kSendImage, Disable},         {keys::kRefresh, Enable},
    {keys::kPortSelector, Enable},
};

} // namespace

const std::span<const ControlChange> kConnectedControls{kConnected};
const std::span<const ControlChange> kDisconnectedControls{kDisconnected};
const std::span<const ControlChange> kLinkLostControls{kLinkLost};

void applyControls(Ui &ui, std::span<const ControlChange> changes)
{
    // Entries run in table order, and the label is read only for Label entries, so the others can
    // omit it.
    for (const ControlChange &change : changes) {
        switch (change.kind) {
        case Enable:
            ui.setEnabled(change.key, true);
            break;
        case Disable:
            ui.setEnabled(change.key, false);
            break;
        case Label:
            ui.setText(change.key, change.label);
            break;
        }
    }
}
