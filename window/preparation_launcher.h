#pragma once

#include <QString>

class QWidget;

// Runs the preparation program on path over the window over, which takes no
// input until the program ends, as a modal dialog's owner. Returns the
// file the program saved, or empty when it saved nothing. A program that
// can't be started is told to the operator in a message box over over.
// The program is a process of its own so that the main window never loads
// prepare's image plugins and libimagequant.
QString runPreparation(const QString &program, const QString &path, QWidget *over);

// Where the preparation program lies: beside this program, installed or built.
QString preparationProgram();
