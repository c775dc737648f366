#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

// The dialogs the preparation window asks, behind a small interface so that
// tests can answer them.
class PrepareDialogs {
public:
    virtual ~PrepareDialogs() = default;
    // The file to save to, suggested offered first; empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &suggested) = 0;
    // A picture to open; empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &folder) = 0;
    virtual std::optional<QColor> colour(QWidget *parent, QColor current) = 0;
    virtual void message(QWidget *parent, const QString &text) = 0;
};

// The same dialogs on Qt Widgets.
class QtPrepareDialogs : public PrepareDialogs {
public:
    QString saveFileName(QWidget *parent, const QString &suggested) override;
    QString openFileName(QWidget *parent, const QString &folder) override;
    std::optional<QColor> colour(QWidget *parent, QColor current) override;
    void message(QWidget *parent, const QString &text) override;
};

// The picture formats the window reads, as name filters of a file dialog.
QString pictureNameFilter();
