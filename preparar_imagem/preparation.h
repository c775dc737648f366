#pragma once

#include "fit.h"
#include "prepared_view.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QTimer;

// The picture the window shows the frame on: the whole file read in the
// decoding child and brought to a few hundred thousand pixels, composed over
// the background. Quick views are fitted from it.
struct SourcePreview {
    QString error;  // "FILE: what is wrong" when the file can't be used
    QImage picture; // the whole picture, stretched to kPreviewSide square
    QSizeF size;    // the picture's own size, upright: the units of a frame
    PictureTraits traits;
};

// The side of the square the preview picture is stretched to: three times
// the device's width, so that a quick view of a frame across the picture
// averages about three preview pixels into one.
constexpr int kPreviewSide = 1024;

// How long the settings rest before the refined view is started.
constexpr int kRefineDelayMs = 150;

// Reads path in the decoding child (sandbox.h); slow for a large file.
SourcePreview readSourcePreview(const QString &path, QColor background);

// A view at once, from the preview: fitted as settings ask, each pixel the
// nearest colour of palette (the last refined result's, undithered) or,
// without one, reduced afresh.
PreparedView quickView(const SourcePreview &source, const PrepareSettings &settings,
                       const std::vector<Rgb8> &palette);

// The view prepare makes from the file itself: what "Salvar" writes.
PreparedView refinedView(const QString &path, const PrepareSettings &settings);

// One picture being prepared. Reading and preparing run on Qt's thread pool;
// a result that arrives after the settings changed again is dropped, and at
// most one job of each kind runs at a time (the latest settings go next), so
// a drag never piles work up.
class Preparation : public QObject {
    Q_OBJECT
public:
    explicit Preparation(QObject *parent = nullptr);
    ~Preparation() override;

    // Starts reading path; the fit and the frame go back to their start, or
    // all the settings to start when given (what was chosen for the same
    // picture before).
    void open(const QString &path, const std::optional<PrepareSettings> &start = std::nullopt);
    void setSettings(const PrepareSettings &settings);

    const QString &path() const { return m_path; }
    const PrepareSettings &settings() const { return m_settings; }
    const SourcePreview &source() const { return m_source; }
    // The newest view for the settings in force, quick or refined; empty
    // before the first one.
    const PreparedView &view() const { return m_view; }
    // The refined view of the settings in force is shown: it can be saved.
    bool settled() const;
    bool busy() const;

signals:
    void sourceChanged();
    void viewChanged();
    void busyChanged(bool busy);

private:
    void startSource();
    void startQuick();
    void startRefine();
    void sourceRead(quint64 file, QColor background, const SourcePreview &source);
    void quickDone(quint64 generation, const PreparedView &view);
    void refineDone(quint64 generation, const PreparedView &view);
    void reportBusy();

    QString m_path;
    PrepareSettings m_settings;
    SourcePreview m_source;
    PreparedView m_view;
    std::vector<Rgb8> m_palette; // the last refined result's
    quint64 m_file = 0;          // counts opens
    quint64 m_generation = 0;    // counts opens and changes of the settings
    quint64 m_viewGeneration = 0;
    bool m_sourceRunning = false;
    bool m_quickRunning = false, m_quickWanted = false;
    bool m_refineRunning = false, m_refineWanted = false;
    bool m_wasBusy = false;
    bool m_refineAfterSource = false; // a frame brought from before waits for the size
    QTimer *m_refineDelay;
};
