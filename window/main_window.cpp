#include "main_window.h"

#include "control_column.h"
#include "controls.h"
#include "file_preview_pane.h"
#include "input_blocker.h"
#include "preparation_launcher.h"
#include "preview_panel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QtGlobal>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

QStringList toStringList(const std::vector<std::string> &items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string &item : items)
        list.append(fromUtf8(item));
    return list;
}

QWidget *previewColumn(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(buildPreviewPanel(holder));
    return holder;
}

// Read as PNG by Qt's built-in reader: left to guess, QImageReader first asks
// every image format plugin (and loads libtiff, libwebp, libjpeg and more)
// whether it knows the file, which costs the start-up tens of milliseconds.
QIcon loadWindowIcon()
{
    QImageReader reader(QStringLiteral(":/window/icon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace

MainWindow::MainWindow(const std::vector<std::string> &ports, QWidget *parent)
    : QWidget(parent), m_preparer(RememberingPreparer(preparationProgram())),
      m_previewProgram(preparationProgram()), m_blocker(new InputBlocker(this))
{
    // The library is static: its resources are only linked when named here.
    Q_INIT_RESOURCE(window);

    setWindowTitle(QStringLiteral("Zivizivo do Vavuza"));
    setWindowIcon(loadWindowIcon());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildControlColumn(this, toStringList(ports)));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    layout->addWidget(previewColumn(this), 1);
    resize(910, 380);

    for (const ControlName &name : kControls) {
        QWidget *widget = findChild<QWidget *>(QLatin1String(name.key));
        if (widget == nullptr)
            qFatal("The window has no control with the key %s", name.key);
        m_controls[std::size_t(name.control)] = widget;
    }
    connectEvents();
}

void MainWindow::connectEvents()
{
    for (Control key : {Control::Refresh, Control::Connect, Control::ChooseFile, Control::LoadImage,
                        Control::SendImage, Control::SendText}) {
        auto *button = qobject_cast<QAbstractButton *>(control(key));
        connect(button, &QAbstractButton::clicked, this, [this, key] { emitEvent(key); });
    }
    auto *selector = qobject_cast<QComboBox *>(control(Control::PortSelector));
    connect(selector, &QComboBox::activated, this, [this] { emitEvent(Control::PortSelector); });
    // textEdited comes after the field holds its new text, and only for the
    // operator's edits, never for setText.
    for (Control key : {Control::Line1, Control::Line2}) {
        auto *edit = qobject_cast<QLineEdit *>(control(key));
        connect(edit, &QLineEdit::textEdited, this, [this, key] { emitEvent(key); });
    }
}

void MainWindow::setEventHandler(EventHandler handler)
{
    m_handler = std::move(handler);
}

void MainWindow::setCloseHandler(CloseHandler handler)
{
    m_closeHandler = std::move(handler);
}

void MainWindow::setPreviewProgram(const QString &program)
{
    m_previewProgram = program;
}

void MainWindow::setPreparer(Preparer preparer)
{
    m_preparer = std::move(preparer);
}

void MainWindow::emitEvent(Control key)
{
    if (m_handler)
        runHandler([this, key] { m_handler(key); });
}

void MainWindow::runHandler(const std::function<void()> &handler)
{
    if (m_busy)
        return;
    m_busy = true;
    m_blocker->engage();
    handler();
    m_blocker->release();
    m_busy = false;

    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeReported) {
        event->accept();
        return;
    }
    // Handlers run to their end; the close waits for the running one.
    if (m_busy) {
        m_closePending = true;
        event->ignore();
        return;
    }
    m_closeReported = true;
    if (m_closeHandler)
        runHandler(m_closeHandler);
    event->accept();
}

void MainWindow::setControlEnabled(Control key, bool enabled)
{
    control(key)->setEnabled(enabled);
}

void MainWindow::setText(Control key, const std::string &text)
{
    QWidget *widget = control(key);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(fromUtf8(text));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(fromUtf8(text));
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(fromUtf8(text));
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentText(fromUtf8(text));
    else
        qWarning("The control %s has no text to set", keyOf(key));
}

std::string MainWindow::text(Control key) const
{
    QWidget *widget = control(key);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text().toStdString();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text().toStdString();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text().toStdString();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText().toStdString();
    return {};
}

void MainWindow::setProgress(Control key, int value)
{
    auto *bar = qobject_cast<QProgressBar *>(control(key));
    if (bar == nullptr)
        return;
    bar->setValue(value);
    // Handlers run on the window's thread: let the bar be seen moving.
    QCoreApplication::processEvents();
}

void MainWindow::setPorts(const std::vector<std::string> &ports)
{
    auto *combo = qobject_cast<QComboBox *>(control(Control::PortSelector));
    const QString current = combo->currentText();
    combo->clear();
    combo->addItems(toStringList(ports));
    const int kept = combo->findText(current);
    if (kept >= 0)
        combo->setCurrentIndex(kept);
    else if (combo->count() > 0)
        combo->setCurrentIndex(0);
    else
        combo->setEditText(QString());
}

void MainWindow::showImage(const std::string &path)
{
    QPixmap picture;
    if (!picture.load(fromUtf8(path)))
        return;
    if (auto *view = qobject_cast<QLabel *>(control(Control::ImageView)))
        view->setPixmap(picture);
}

void MainWindow::message(const std::string &text)
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("message"));
    box.setWindowTitle(windowTitle());
    box.setText(fromUtf8(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::string MainWindow::chooseImageFile()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("file_dialog"));
    // Qt's own dialog: the same on every platform, and tests can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The second entry has no name of its own; this is how the dialog shows it.
    dialog.setNameFilters(
        {QStringLiteral("Arquivo de imagem (*.png)"), QStringLiteral("Todos os arquivos (*)")});
    // Beside the list, what the highlighted file will look like on the device.
    auto *pane = new FilePreviewPane(&dialog);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    pane->setPreviewProgram(m_previewProgram);
    pane->follow(&dialog);
    // The preparation comes back with the file it saved highlighted, so that
    // "Abrir" takes it as any other file.
    const auto prepare = [this, &dialog, pane](const QString &path) {
        const QString saved = m_preparer(path, &dialog);
        if (saved.isEmpty())
            return;
        // The dialog writes the chosen name into its name field only while that
        // field has no focus; else "Abrir" would take what was typed before.
        dialog.setFocus();
        dialog.setDirectory(QFileInfo(saved).absolutePath());
        dialog.selectFile(saved);
        // Selecting by name moves no highlight the pane would hear of.
        pane->describe(saved);
    };
    connect(pane, &FilePreviewPane::prepareRequested, &dialog, prepare);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}
