#pragma once

// What the preparation window's tests share: fake dialogs, pictures written
// to files, the window's controls by key, a drag, and waiting for the view.
#include "prepare_dialogs.h"
#include "prepare_window.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <string>

// Answers the window's dialogs as a test says, and writes down what it was asked.
class FakeDialogs : public PrepareDialogs {
public:
    QString saveFileName(QWidget *, const QString &offered) override
    {
        suggested = offered;
        return saveAs;
    }
    QString openFileName(QWidget *, const QString &) override { return openThis; }
    std::optional<QColor> colour(QWidget *, QColor) override { return pick; }
    void message(QWidget *, const QString &text) override { messages.append(text); }

    QString saveAs;
    QString openThis;
    std::optional<QColor> pick;
    QString suggested;
    QStringList messages;
};

// A photograph-like picture: smooth gradients and a few sharp shapes, so
// that every part of it looks different and a moved frame shows.
QImage photo(int width, int height);

std::string writeImage(const std::string &path, const QImage &image, const char *format);

template <class T> T *key(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Lets the thread pool and the decoding child work until the refined view of
// the settings in force is shown.
::testing::AssertionResult settles(PrepareWindow &window, int seconds = 60);

void drag(QWidget *widget, QPointF from, QPointF to);

// What "Carregar Imagem" would show of a file.
QImage deviceViewOfFile(const std::string &path);
