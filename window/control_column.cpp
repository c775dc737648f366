/*
 * Builds the operator's column of controls as one widget with a vertical layout. The row builders
 * append to that layout, so the order of their calls is the order on the screen. Small factories
 * create the controls, name them by key and set their first state, and the row builders place
 * them. No signal is connected and no pointer to a control is kept here, so code that reacts to or
 * changes a control has to find it by its key.
 */
#include "control_column.h"

#include "controls.h"
#include "layout_helpers.h"
#include "protocol.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The conversion bar counts the rows of the index pass, the upload bar the blocks.
constexpr int kConversionRows = protocol::kImageHeight - 1;
constexpr int kUploadBlocks = static_cast<int>(protocol::kUploadBlocks);
constexpr int kBarHeight = 20;

void addSeparator(QVBoxLayout *column, QWidget *parent, Padding padding)
{
    auto *row = addRow(column);
    addPadded(row, horizontalSeparator(parent), padding, 1);
}

// An empty label that holds a place in a row; with cells at 0 no width is set and it keeps its
// natural size.
QLabel *spacer(QWidget *parent, int cells)
{
    auto *label = new QLabel(parent);
    if (cells > 0)
        setCellWidth(label, cells);
    return label;
}

// The control's key becomes its objectName, by which the window finds it again.
void setKey(QWidget *widget, Control control)
{
    widget->setObjectName(QLatin1String(keyOf(control)));
}

QPushButton *button(QWidget *parent, Control control, int cells, bool enabled)
{
    auto *b = new QPushButton(QString::fromUtf8(labelOf(control)), parent);
    setKey(b, control);
    // In a dialog, Enter typed in a field can press an auto-default button; this keeps the button
    // out of that.
    b->setAutoDefault(false);
    if (cells > 0)
        setCellWidth(b, cells);
    b->setEnabled(enabled);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, Control control, int cells)
{
    auto *edit = new QLineEdit(parent);
    setKey(edit, control);
    setCellWidth(edit, cells);
    return edit;
}

// The maximum is a number of steps, not a percentage, so whoever moves the bar passes a plain
// count.
QProgressBar *progressBar(QWidget *parent, Control control, int maximum)
{
    auto *bar = new QProgressBar(parent);
    setKey(bar, control);
    bar->setRange(0, maximum);
    // A new bar stands below its minimum, at -1, until a value is set.
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(kBarHeight);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

QComboBox *portSelector(QWidget *parent, const QStringList &ports)
{
    auto *combo = new QComboBox(parent);
    setKey(combo, Control::PortSelector);
    // Typed paths (a virtual line, a by-id link) are used as typed, not added to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFont(QFont(QStringLiteral("Arial"), 12));
    // The first port becomes the current text; an empty list leaves the field blank for a typed
    // path.
    combo->addItems(ports);
    setCellWidth(combo, 6);
    // Six cells fit a COM name; a device path may take the rest of the row.
    combo->setMaximumWidth(QWIDGETSIZE_MAX);
    // Lifting the maximum only permits more width; the Expanding policy makes the box ask for it.
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

void addPortRow(QVBoxLayout *column, QWidget *parent, const QStringList &ports)
{
    auto *row = addRow(column);
    addPadded(row, spacer(parent, 2), kDefaultPadding);
    addPadded(row, portSelector(parent, ports), {45, 5, 1, 10}, 1);
    // Refresh and Connect are the only buttons enabled from the start; the others stay grey until
    // they are enabled through their keys.
    addPadded(row, button(parent, Control::Refresh, 0, true), {5, 5, 1, 10});
    addPadded(row, button(parent, Control::Connect, 10, true), {5, 5, 1, 10});
    addPadded(row, spacer(parent, 0), kDefaultPadding);
    row->addStretch();
}

void addFileRows(QVBoxLayout *column, QWidget *parent)
{
    auto *fileRow = addRow(column);
    auto *field = lineEdit(parent, Control::FileField, 48);
    // Read-only rather than disabled: the operator can't type here, but can still select and copy
    // the text, and the program can set it.
    field->setReadOnly(true);
    addPadded(fileRow, field, {5, 5, 20, 20});
    addPadded(fileRow, button(parent, Control::ChooseFile, 0, false), kDefaultPadding);
    fileRow->addStretch();

    auto *imageRow = addRow(column);
    addPadded(imageRow, spacer(parent, 1), kDefaultPadding);
    addPadded(imageRow, button(parent, Control::LoadImage, 14, false), {45, 15, 1, 15});
    addPadded(imageRow, button(parent, Control::SendImage, 14, false), {5, 15, 1, 15});
    imageRow->addStretch();
}

void addProgressRows(QVBoxLayout *column, QWidget *parent)
{
    // The two bars run on different scales, so their values can't be exchanged: with a picture 134
    // rows high, this one is full at 133.
    addPadded(addRow(column), progressBar(parent, Control::ConversionBar, kConversionRows),
              kDefaultPadding, 1);
    addPadded(addRow(column), progressBar(parent, Control::UploadBar, kUploadBlocks),
              kDefaultPadding, 1);

    auto *percentRow = addRow(column);
    auto *percent = new QLabel(parent);
    setKey(percent, Control::Percent);
    // Empty until an upload; keeps its row so the rows below don't move.
    percent->setMinimumHeight(QFontMetrics(percent->font()).height());
    addPadded(percentRow, percent, kDefaultPadding);
    percentRow->addStretch();
}

void addTextRows(QVBoxLayout *column, QWidget *parent)
{
    auto *captionRow = addRow(column);
    auto *caption = new QLabel(QStringLiteral("Linha 1 e linha 2:"), parent);
    caption->setAlignment(Qt::AlignCenter);
    // A stretch on both sides centres the caption, whereas the rows of fields and buttons have one
    // at the end and stay to the left.
    captionRow->addStretch();
    addPadded(captionRow, caption, kDefaultPadding);
    captionRow->addStretch();

    // The order of this list puts the first line's field above the second's.
    for (Control key : {Control::Line1, Control::Line2}) {
        auto *row = addRow(column);
        auto *edit = lineEdit(parent, key, 55);
        edit->setEnabled(false);
        addPadded(row, edit, {5, 5, 5, 5});
        row->addStretch();
    }

    auto *sendRow = addRow(column);
    addPadded(sendRow, button(parent, Control::SendText, 14, false), {135, 15, 1, 15});
    sendRow->addStretch();
}

} // namespace

// The column belongs to parent; with a null parent the caller must delete it.
QWidget *buildControlColumn(QWidget *parent, const QStringList &ports)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    // With no spacing or margins of the layout's own, the distances between rows come from the
    // paddings given to each item.
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // The rows get column as their parent, not the outer widget, so deleting the column deletes
    // its controls too.
    addPortRow(layout, column, ports);
    addSeparator(layout, column, {0, 0, 0, 0});
    addFileRows(layout, column);
    addSeparator(layout, column, {0, 0, 0, 10});
    addProgressRows(layout, column);
    addSeparator(layout, column, {0, 0, 0, 10});
    addTextRows(layout, column);
    // Takes up the spare height, so that the rows stay together at the top when the window grows.
    layout->addStretch();
    return column;
}
