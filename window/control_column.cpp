#include "window/control_column.h"

#include "link/protocol.h"
#include "window/keys.h"
#include "window/layout_helpers.h"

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

QLabel *spacer(QWidget *parent, int cells)
{
    auto *label = new QLabel(parent);
    if (cells > 0)
        setCellWidth(label, cells);
    return label;
}

QPushButton *button(QWidget *parent, const char *key, const QString &text, int cells, bool enabled)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(key));
    b->setAutoDefault(false);
    if (cells > 0)
        setCellWidth(b, cells);
    b->setEnabled(enabled);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *key, int cells)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(key));
    setCellWidth(edit, cells);
    return edit;
}

QProgressBar *progressBar(QWidget *parent, const char *key, int maximum)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(key));
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(kBarHeight);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

QComboBox *portSelector(QWidget *parent, const QStringList &ports)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(keys::kPortSelector));
    // Typed paths (a virtual line, a by-id link) are used as typed, not added to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFont(QFont(QStringLiteral("Arial"), 12));
    combo->addItems(ports);
    setCellWidth(combo, 6);
    // Six cells fit a COM name; a device path may take the rest of the row.
    combo->setMaximumWidth(QWIDGETSIZE_MAX);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

void addPortRow(QVBoxLayout *column, QWidget *parent, const QStringList &ports)
{
    auto *row = addRow(column);
    addPadded(row, spacer(parent, 2), kDefaultPadding);
    addPadded(row, portSelector(parent, ports), {45, 5, 1, 10}, 1);
    addPadded(row, button(parent, keys::kRefresh, QStringLiteral("Atualizar"), 0, true),
              {5, 5, 1, 10});
    addPadded(row, button(parent, keys::kConnect, QStringLiteral("Conectar"), 10, true),
              {5, 5, 1, 10});
    addPadded(row, spacer(parent, 0), kDefaultPadding);
    row->addStretch();
}

void addFileRows(QVBoxLayout *column, QWidget *parent)
{
    auto *fileRow = addRow(column);
    auto *field = lineEdit(parent, keys::kFileField, 48);
    field->setReadOnly(true);
    addPadded(fileRow, field, {5, 5, 20, 20});
    addPadded(fileRow, button(parent, keys::kChooseFile, QStringLiteral("..."), 0, false),
              kDefaultPadding);
    fileRow->addStretch();

    auto *imageRow = addRow(column);
    addPadded(imageRow, spacer(parent, 1), kDefaultPadding);
    addPadded(imageRow,
              button(parent, keys::kLoadImage, QString::fromUtf8(keys::kLoadImage), 14, false),
              {45, 15, 1, 15});
    addPadded(imageRow,
              button(parent, keys::kSendImage, QStringLiteral("Enviar Imagem"), 14, false),
              {5, 15, 1, 15});
    imageRow->addStretch();
}

void addProgressRows(QVBoxLayout *column, QWidget *parent)
{
    addPadded(addRow(column), progressBar(parent, keys::kConversionBar, kConversionRows),
              kDefaultPadding, 1);
    addPadded(addRow(column), progressBar(parent, keys::kUploadBar, kUploadBlocks), kDefaultPadding,
              1);

    auto *percentRow = addRow(column);
    auto *percent = new QLabel(parent);
    percent->setObjectName(QLatin1String(keys::kPercent));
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
    captionRow->addStretch();
    addPadded(captionRow, caption, kDefaultPadding);
    captionRow->addStretch();

    for (const char *key : {keys::kLine1, keys::kLine2}) {
        auto *row = addRow(column);
        auto *edit = lineEdit(parent, key, 55);
        edit->setEnabled(false);
        addPadded(row, edit, {5, 5, 5, 5});
        row->addStretch();
    }

    auto *sendRow = addRow(column);
    addPadded(sendRow, button(parent, keys::kSendText, QStringLiteral("Enviar"), 14, false),
              {135, 15, 1, 15});
    sendRow->addStretch();
}

} // namespace

QWidget *buildControlColumn(QWidget *parent, const QStringList &ports)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    addPortRow(layout, column, ports);
    addSeparator(layout, column, {0, 0, 0, 0});
    addFileRows(layout, column);
    addSeparator(layout, column, {0, 0, 0, 10});
    addProgressRows(layout, column);
    addSeparator(layout, column, {0, 0, 0, 10});
    addTextRows(layout, column);
    layout->addStretch();
    return column;
}
