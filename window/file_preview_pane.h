#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
struct ImageFacts;

// Beside the file dialog's list: the highlighted file as the device will show
// it, on black at 1:1, and its facts in a line or two. It only describes; the
// dialog still returns what the operator accepts.
class FilePreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit FilePreviewPane(QWidget *parent = nullptr);

    // Reads the file's header, or a 342 x 134 PNG whole (about a millisecond).
    void describe(const QString &path);

    QString factsText() const;
    // What the device view shows; null when the file would be refused.
    QImage deviceView() const;
    bool offersPreparing() const;

signals:
    // "Preparar…" was pressed for this file.
    void prepareRequested(const QString &path);

private:
    void show(const ImageFacts &facts);

    QLabel *m_view;
    QLabel *m_facts;
    QPushButton *m_prepare;
    QString m_path;
};

// The facts of a file in Portuguese, as the pane shows them.
QString describeFacts(const ImageFacts &facts);
