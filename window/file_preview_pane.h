#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

class QFileDialog;
class QLabel;
class QProcess;
class QPushButton;
class QTimer;
struct ImageFacts;

// Beside the file dialog's list: the highlighted file as the device will show
// it, at 1:1, and its facts in a line or two; for a picture that needs
// preparing, a quick view of what "Preparar…" would make of it. It only
// describes; the dialog still returns what the operator accepts.
class FilePreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit FilePreviewPane(QWidget *parent = nullptr);
    ~FilePreviewPane() override;

    // Describes what dialog highlights and what is typed in its file name
    // field when it names a file.
    void follow(QFileDialog *dialog);

    // Reads the file's header, or a 342 x 134 PNG whole (about a millisecond).
    void describe(const QString &path);

    // The preparation program, run with --preview for the quick views; none
    // when empty. The pictures are read in its confined child, never here.
    void setPreviewProgram(const QString &program) { m_program = program; }

    QString path() const { return m_path; }
    QString factsText() const;
    // What the device view shows; null when the file would be refused.
    QImage deviceView() const;
    // The quick view of what "Preparar…" would make; null until it has come.
    QImage preparedView() const { return m_preparedImage; }
    bool offersPreparing() const;

signals:
    // "Preparar…" was pressed for this file.
    void prepareRequested(const QString &path);
    // The quick view of the file described came, or can't come.
    void preparedViewReady();

private:
    void show(const ImageFacts &facts);
    void startPreview();
    void previewDone(QProcess *process, const QString &path);
    void showPrepared(const QImage &view);
    QString cacheKey(const QString &path) const;

    QLabel *m_view;
    QLabel *m_preparedCaption;
    QLabel *m_prepared;
    QLabel *m_facts;
    QPushButton *m_prepare;
    QString m_path;
    QString m_program;
    QString m_wanted;              // the file whose quick view is wanted next
    QProcess *m_running = nullptr; // at most one at a time
    QTimer *m_rest;                // lets a quick run of highlights pass first
    QImage m_preparedImage;
    QHash<QString, QImage> m_previews; // by path, size and time of change
};

// The facts of a file in Portuguese, as the pane shows them.
QString describeFacts(const ImageFacts &facts);
