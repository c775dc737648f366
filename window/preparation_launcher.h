#pragma once

#include <QHash>
#include <QString>

#include <memory>

class QWidget;

// Runs the preparation program on path over the window over, which takes no
// input until the program ends, as a modal dialog's owner. Returns the
// file the program saved, or empty when it saved nothing. A program that
// can't be started is told to the operator in a message box over over.
// The program is a process of its own so that the main window never loads
// prepare's image plugins and libimagequant.
// choices, when given, holds the operator's choices made for path before
// (a line only the program reads; empty for none), which the program starts
// from, and gets the ones made this time.
QString runPreparation(const QString &program, const QString &path, QWidget *over,
                       QString *choices = nullptr);

// Prepares as runPreparation does, and starts each picture from the choices
// last made for it while this program runs (kept in memory only).
class RememberingPreparer {
public:
    explicit RememberingPreparer(QString program) : m_program(std::move(program)) {}
    QString operator()(const QString &path, QWidget *over);

private:
    QString m_program;
    std::shared_ptr<QHash<QString, QString>> m_choices =
        std::make_shared<QHash<QString, QString>>();
};

// Where the preparation program lies: beside this program, installed or built.
QString preparationProgram();
