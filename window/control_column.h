#pragma once

#include <QStringList>

class QWidget;

// The operator's controls, row by row; each control that the program changes
// later carries its key as objectName.
QWidget *buildControlColumn(QWidget *parent, const QStringList &ports);
