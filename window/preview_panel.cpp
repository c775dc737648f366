/*
 * Builds a black imitation of the device's screen, stacked in one column: status row, line,
 * picture, two text lines, line, footer. The picture and the two text lines get their control's
 * key as object name, by which MainWindow finds them and later fills them; the other texts are
 * fixed.
 */
#include "preview_panel.h"

#include "controls.h"
#include "layout_helpers.h"
#include "protocol.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kStatusYellow(0xff, 0xd9, 0x00);

// A child widget doesn't fill its own background unless told to, so without the last call the
// black would not be painted.
void paint(QWidget *widget, const QColor &foreground)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kBlack);
    palette.setColor(QPalette::WindowText, foreground);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Callers pass only the horizontal alignment; vertical centring is added here. The font is set
// before setCellWidth, which measures with it.
QLabel *label(QWidget *parent, const QString &text, int cells, const QColor &colour,
              Qt::Alignment alignment)
{
    auto *l = new QLabel(text, parent);
    l->setFont(QFont(QStringLiteral("Arial"), 15));
    paint(l, colour);
    l->setAlignment(alignment | Qt::AlignVCenter);
    setCellWidth(l, cells);
    // The text lines start empty and must not collapse the rows below them.
    l->setMinimumHeight(QFontMetrics(l->font()).height());
    return l;
}

void addLine(QVBoxLayout *column, QWidget *parent, Padding padding)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain line is drawn in the foreground colour.
    line->setFrameShadow(QFrame::Plain);
    paint(line, kWhite);
    addPadded(addRow(column), line, padding, 1);
}

void addLeftPacked(QVBoxLayout *column, QWidget *text, Padding padding)
{
    auto *row = addRow(column);
    addPadded(row, text, padding);
    // The stretch takes the spare width, so the widget keeps its left offset when the panel grows.
    row->addStretch();
}

// Hands the same label back, so that naming can wrap its creation in one expression.
QLabel *keyed(QLabel *label, Control control)
{
    label->setObjectName(QLatin1String(keyOf(control)));
    return label;
}

} // namespace

QFrame *buildPreviewPanel(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("preview"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setMinimumSize(460, 330);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    paint(frame, kWhite);

    auto *column = new QVBoxLayout(frame);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *status = addRow(column);
    addPadded(status, label(frame, QStringLiteral("Inibido"), 13, kStatusYellow, Qt::AlignLeft),
              {5, 0, 5, 0});
    addPadded(status,
              label(frame, QStringLiteral("27/07/23  15:51:09"), 15, kWhite, Qt::AlignHCenter),
              {0, 0, 5, 0});
    status->addStretch();

    addLine(column, frame, {0, 0, 3, 0});

    auto *image = new QLabel(frame);
    keyed(image, Control::ImageView);
    // The size is fixed so that the area keeps its place while no picture is loaded; a smaller
    // picture is centred in it, not scaled.
    image->setFixedSize(protocol::kImageWidth, protocol::kImageHeight);
    image->setAlignment(Qt::AlignCenter);
    paint(image, kWhite);
    // Padding is given as left, right, top, bottom: here 60 pixels to the left, 5 to the right and
    // 30 above.
    addLeftPacked(column, image, {60, 5, 30, 0});

    addLeftPacked(
        column, keyed(label(frame, QString(), 31, kWhite, Qt::AlignHCenter), Control::PreviewLine1),
        {59, 5, 12, 0});
    addLeftPacked(
        column, keyed(label(frame, QString(), 31, kWhite, Qt::AlignHCenter), Control::PreviewLine2),
        {59, 5, 4, 0});

    addLine(column, frame, {0, 0, 23, 0});

    addLeftPacked(column,
                  label(frame, QStringLiteral("Dudor Erovozorodu"), 31, kWhite, Qt::AlignHCenter),
                  {60, 5, 4, 0});
    // Spare height gathers below the footer, which keeps the distances between the rows above
    // unchanged.
    column->addStretch();
    return frame;
}
