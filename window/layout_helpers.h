#pragma once

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QFrame;
class QWidget;

// Space around one control, in pixels.
struct Padding {
    int left;
    int right;
    int top;
    int bottom;
};

// What a control gets when nothing is said about its padding.
inline constexpr Padding kDefaultPadding{5, 5, 3, 3};

// Adds the widget to a row or column with the padding around it.
void addPadded(QBoxLayout *layout, QWidget *widget, Padding padding, int stretch = 0);

// Fixes the width of a label, text field, button or drop-down list to n
// average characters of its own font plus the frame its style draws around
// them; a button or list is made wide enough for its own text.
void setCellWidth(QWidget *widget, int cells);

// A new row at the bottom of a column, without spacing or margins.
QHBoxLayout *addRow(QVBoxLayout *column);

// A thin horizontal line.
QFrame *horizontalSeparator(QWidget *parent);
