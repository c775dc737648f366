/*
 * Turns clicks, drops and dialog answers into new settings for one Preparation, and shows what
 * comes back from it. A handler copies the settings in force, changes its own field and hands the
 * whole set back, so the other choices survive. Results arrive later through the signals connected
 * in the constructor, which lead to showSource, showView and showBusy; these read the state from
 * the Preparation again and keep no copy of the settings. Saving takes the view already shown and
 * is possible only once it is settled.
 */
#include "prepare_window.h"

#include "png_output.h"
#include "preparation.h"
#include "prepare_dialogs.h"
#include "protocol.h"
#include "save_prepared.h"
#include "screen_bezel.h"
#include "source_view.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>

namespace {

// Writes the decimal comma of the window's Portuguese text whatever the locale: 0.456 gives 0,46.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString number(double value)
{
    return QString::number(qRound64(value));
}

// Takes the first local file among the URLs and passes over web addresses; with none the result is
// empty, and both drag handlers then leave the event alone.
QString localFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// What the plan keeps of the picture, in words.
QString describeKept(const FitPlan &plan, QSizeF size)
{
    switch (plan.mode) {
    case FitMode::Cover:
        // The refined view can come before the source's preview has told the size.
        if (size.isEmpty())
            return QStringLiteral("Preencher: fica o quadro de %1 x %2 pixels.")
                .arg(number(plan.window.width()), number(plan.window.height()));
        return QStringLiteral("Preencher: fica o quadro de %1 x %2 pixels da imagem de %3 x %4.")
            .arg(number(plan.window.width()), number(plan.window.height()), number(size.width()),
                 number(size.height()));
    case FitMode::Contain:
        return QStringLiteral("Ajustar: a imagem inteira, com bordas da cor de fundo.");
    case FitMode::Stretch:
    case FitMode::Auto:
        break;
    }
    return QStringLiteral("Esticar: a imagem inteira, com as proporções alteradas.");
}

} // namespace

// The order matters: open puts in force the settings that the checkbox and the colour button then
// show. The radio buttons of the fit follow in showView.
void PrepareWindow::openFile(const QString &path, const std::optional<PrepareSettings> &start)
{
    m_file->setText(QDir::toNativeSeparators(path));
    m_status->clear();
    m_preparation->open(path, start);
    // Without the blocker, setChecked could fire toggled, whose handler would pass the settings
    // back as if the user had changed them.
    const QSignalBlocker quiet(m_dither);
    m_dither->setChecked(m_preparation->settings().dither);
    showBackground();
}

QImage PrepareWindow::deviceView() const
{
    return m_preparation->view().deviceView;
}

// Qt delivers a drop only where the drag was accepted, so this check decides what can reach
// dropEvent.
void PrepareWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PrepareWindow::dropEvent(QDropEvent *event)
{
    const QString path = localFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openFile(path);
}

void PrepareWindow::chooseFile()
{
    const QString folder = m_preparation->path().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                               : QFileInfo(m_preparation->path()).absolutePath();
    const QString path = m_dialogs.openFileName(this, folder);
    if (!path.isEmpty())
        openFile(path);
}

void PrepareWindow::chooseFit(int id)
{
    PrepareSettings settings = m_preparation->settings();
    // The buttons' ids are the values of FitMode, given in buildOptions, so the cast gives the
    // mode back.
    settings.mode = FitMode(id);
    // A frame is measured in the picture's own pixels, so none can be worked out while the size is
    // unknown. A frame already set is not replaced.
    const QSizeF size = m_preparation->source().size;
    if (settings.mode == FitMode::Cover && !settings.frame && !size.isEmpty()) {
        // The largest frame of the display's proportions, in the middle.
        const QSizeF frame =
            QSizeF(protocol::kImageWidth, protocol::kImageHeight).scaled(size, Qt::KeepAspectRatio);
        // Half of what is left over goes on each side: a frame 600 wide in a picture 1000 wide
        // starts at x = 200.
        settings.frame = QRectF(
            QPointF((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2),
            frame);
    }
    m_preparation->setSettings(settings);
    showSource();
}

void PrepareWindow::chooseBackground()
{
    const auto colour = m_dialogs.colour(this, m_preparation->settings().background);
    if (!colour)
        return;
    PrepareSettings settings = m_preparation->settings();
    settings.background = *colour;
    m_preparation->setSettings(settings);
    showBackground();
}

void PrepareWindow::showBackground()
{
    const QColor colour = m_preparation->settings().background;
    QPixmap swatch(32, 16);
    swatch.fill(colour);
    m_background->setIcon(QIcon(swatch));
    m_background->setText(colour.name(QColor::HexRgb).toUpper());
}

void PrepareWindow::save()
{
    // The button is disabled in this state too; the check here keeps the rule however save is
    // reached.
    if (!m_preparation->settled())
        return;
    const QString source = m_preparation->path();
    const QString suggested = suggestedSavePath(
        source, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString target = m_dialogs.saveFileName(this, suggested);
    if (target.isEmpty())
        return;
    const QString error =
        savePreparedPng(target, source, indexedPng(m_preparation->view().image), m_fileCalls);
    // The status is set before the modal message, so the reason stays in the window after the
    // message is closed. The saved signal is not emitted on this path.
    if (!error.isEmpty()) {
        m_status->setText(error);
        m_dialogs.message(this, error);
        return;
    }
    m_status->setText(QStringLiteral("Salvo em %1.").arg(QDir::toNativeSeparators(target)));
    emit saved(target);
}

void PrepareWindow::showSource()
{
    const SourcePreview &source = m_preparation->source();
    m_source->setPicture(source.picture, source.size);
    const PrepareSettings &settings = m_preparation->settings();
    const bool cover = settings.mode == FitMode::Cover;
    // Cover shows its chosen frame. Auto, or a size not yet known, shows none, as there is nothing
    // to draw it from. What remains is framed whole, from 0,0 to the picture's size.
    if (cover && settings.frame)
        m_source->setFrame(settings.frame, true);
    else if (settings.mode == FitMode::Auto || source.size.isEmpty())
        m_source->setFrame(std::nullopt, false);
    else
        m_source->setFrame(QRectF(QPointF(0, 0), source.size), false);
    m_hint->setVisible(cover);
    if (!source.error.isEmpty())
        m_status->setText(source.error);
}

void PrepareWindow::showView()
{
    const PreparedView &view = m_preparation->view();
    const PrepareSettings &settings = m_preparation->settings();
    // Auto has no button, so button() returns null for it and the selection stays as it is.
    // setChecked does not emit idClicked, so chooseFit is not called again from here.
    if (QAbstractButton *fit = m_fit->button(int(settings.mode)))
        fit->setChecked(true);
    // The frame may have come with the first result.
    if (m_source->frame() != settings.frame || settings.mode != FitMode::Cover)
        showSource();
    if (view.deviceView.isNull()) {
        m_device->clear();
        m_zoomed->clear();
        m_zoomed->resize(0, 0);
    } else {
        m_device->setPixmap(QPixmap::fromImage(view.deviceView));
        showZoom();
    }
    // Cleared for every outcome, since only the refined branch sets it again; otherwise an older
    // picture's measures would stay on an error or a quick view.
    m_figures->setToolTip(QString());
    if (!view.error.isEmpty()) {
        m_figures->clear();
        m_status->setText(view.error);
    } else if (view.refined) {
        const QSizeF size = m_preparation->source().size;
        m_figures->setText(
            QStringLiteral("%1 cores%2; diferença média: %3 (imperceptível abaixo de 1). %4")
                .arg(view.image.palette.size())
                .arg(view.passedThrough ? QStringLiteral(", pixels inalterados") : QString())
                .arg(twoDecimals(view.difference.perPixel), describeKept(view.plan, size)));
        // The measure by its name, for whoever knows it.
        m_figures->setToolTip(
            QStringLiteral("CIEDE2000 médio em relação à imagem ajustada: %1 por pixel, %2 com "
                           "desfoque (como vista de longe).")
                .arg(twoDecimals(view.difference.perPixel), twoDecimals(view.difference.blurred)));
    } else if (!view.deviceView.isNull()) {
        m_figures->setText(QStringLiteral("Vista rápida; a imagem final vem a seguir."));
    }
    m_save->setEnabled(m_preparation->settled());
}

void PrepareWindow::showZoom()
{
    const QImage &view = m_preparation->view().deviceView;
    if (view.isNull())
        return;
    // The ids are the factors themselves, 2 and 4. checkedId gives -1 when no button is checked,
    // which becomes 1, the real size.
    const int factor = std::max(1, m_zoom->checkedId());
    // Nearest neighbour: each device pixel a square of factor x factor.
    const QImage big =
        view.scaled(view.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_zoomed->setPixmap(QPixmap::fromImage(big));
    // The scroll area is not set to resize its widget, so the label must be sized by hand. A view
    // 100 pixels wide at 2x needs 200 plus kSurround on both sides.
    m_zoomed->resize(big.size() + QSize(2 * kSurround, 2 * kSurround));
    // Where the area is smaller than the picture, its middle shows first.
    m_zoomArea->ensureVisible(m_zoomed->width() / 2, m_zoomed->height() / 2,
                              m_zoomArea->viewport()->width() / 2,
                              m_zoomArea->viewport()->height() / 2);
}

void PrepareWindow::showBusy(bool busy)
{
    m_busy->setVisible(busy);
    // The end of the work clears only this function's own text, so an error or the note of a saved
    // file set meanwhile stays readable.
    if (busy)
        m_status->setText(QStringLiteral("Preparando…"));
    else if (m_status->text() == QStringLiteral("Preparando…"))
        m_status->clear();
    m_save->setEnabled(m_preparation->settled());
}
