#pragma once

#include "prepared_view.h"
#include "save_file.h"

#include <QImage>
#include <QWidget>

#include <optional>

class PrepareDialogs;
class Preparation;
class SourceView;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;

// "Preparar imagem": any picture made into one the display shows as it is.
// The source with the frame of what is kept beside the device's screen for
// the result, at 1:1 and enlarged; the fit, the background and the
// dithering; prepare's figures; "Salvar". Every control is named by its key.
class PrepareWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrepareWindow(PrepareDialogs &dialogs, QWidget *parent = nullptr);

    // start: the choices made for the same picture before, to begin from.
    void openFile(const QString &path, const std::optional<PrepareSettings> &start = std::nullopt);
    // Shows the window as large as it likes within the screen's free area,
    // title bar included, in its middle.
    void showOnScreen();
    Preparation &preparation() { return *m_preparation; }
    // The device's screen as the window shows it at 1:1; null before a view.
    QImage deviceView() const;
    // The system calls "Salvar" writes with; tests fail them as a full disk would.
    void setFileCalls(const FileCalls &calls) { m_fileCalls = calls; }

signals:
    // "Salvar" wrote the prepared picture at path.
    void saved(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildSourceColumn();
    QWidget *buildDeviceColumn();
    QWidget *buildZoomed();
    QWidget *buildOptions();
    void chooseFile();
    void chooseFit(int mode);
    void chooseBackground();
    void save();
    void showSource();
    void showView();
    void showBusy(bool busy);
    void showZoom();
    void showBackground();

    PrepareDialogs &m_dialogs;
    Preparation *m_preparation;
    QLabel *m_file;
    SourceView *m_source;
    QLabel *m_hint;
    QLabel *m_device;
    QLabel *m_zoomed;
    QScrollArea *m_zoomArea;
    QButtonGroup *m_zoom;
    QButtonGroup *m_fit;
    QPushButton *m_background;
    QCheckBox *m_dither;
    QLabel *m_figures;
    QProgressBar *m_busy;
    QLabel *m_status;
    QPushButton *m_save;
    FileCalls m_fileCalls = systemFileCalls();
};
