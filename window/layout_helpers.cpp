/*
 * Turns widths counted in characters into pixels and builds padded rows from nested Qt box
 * layouts. setCellWidth measures the text with the widget's current font, then styledSize adds the
 * frame its style draws, so font, margins and frame must be set before the call.
 */
#include "layout_helpers.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

namespace {

// QLineEdit keeps this many pixels between its frame and the text on each side.
constexpr int kLineEditTextMargin = 2;

// The style needs an option of the widget's own kind to work out the frame, hence one branch for
// each. Widgets of other kinds get contents back unchanged.
QSize styledSize(QWidget *widget, QSize contents)
{
    QStyle *style = widget->style();
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return style->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        return style->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QMargins text = edit->textMargins();
        // These margins lie inside the frame and are added before the style adds its own: with no
        // text margins set, 2 * 2 = 4 pixels.
        contents.rwidth() += 2 * kLineEditTextMargin + text.left() + text.right();
        return style->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit);
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // Both sides count: a margin of 1 and a frame of 2 make the label 6 pixels wider.
        const int extra = 2 * (label->margin() + label->frameWidth());
        return contents + QSize(extra, extra);
    }
    return contents;
}

} // namespace

void addPadded(QBoxLayout *layout, QWidget *widget, Padding padding, int stretch)
{
    // A box layout has one spacing for all its items, so each widget gets a row of its own whose
    // margins carry the padding.
    auto *box = new QHBoxLayout;
    box->setContentsMargins(padding.left, padding.top, padding.right, padding.bottom);
    box->setSpacing(0);
    box->addWidget(widget);
    layout->addLayout(box, stretch);
}

void setCellWidth(QWidget *widget, int cells)
{
    const QFontMetricsF metrics(widget->font());
    // Rounded up so that no fraction of a character is lost: 15 cells of 7.3 pixels are 109.5,
    // taken as 110.
    const QSize contents(qCeil(metrics.averageCharWidth() * cells), qCeil(metrics.height()));
    int width = styledSize(widget, contents).width();
    // A label or port name wider than its cells (the cells were counted for
    // other fonts and for COM names) is shown whole rather than clipped.
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QComboBox *>(widget))
        width = qMax(width, widget->sizeHint().width());
    widget->setFixedWidth(width);
}

QFrame *horizontalSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QHBoxLayout *addRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    return row;
}
