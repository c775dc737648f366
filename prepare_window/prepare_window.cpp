/*
 * Shows a picture with the frame that is kept, the device's screen at real size and enlarged, and
 * the fit choices, and saves the result as a PNG. The settings live in m_preparation: the handlers
 * for fit, background, dither and frame copy them, change their part and hand the copy back with
 * setSettings(). Results return through its signals, which run showSource(), showView() and
 * showBusy(); these read the state afresh from m_preparation and write it into the widgets. The
 * widgets must exist before those signals are connected, since the slots use them without a null
 * check.
 */
#include "prepare_window.h"

#include "png_output.h"
#include "preparation.h"
#include "prepare_dialogs.h"
#include "protocol.h"
#include "save_prepared.h"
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

// Around the device's screen a grey bezel and, next to the picture, a black
// line: whatever colour the picture's own borders have (the black bars of
// "Ajustar"), one of the two stands out and shows where the screen ends.
constexpr int kBezel = 8;
constexpr int kEdgeLine = 1;
// 9 pixels on each side, so a view is 18 wider and higher than its picture: 342 x 134 becomes 360
// x 152.
constexpr int kSurround = kBezel + kEdgeLine;

// The enlarged screen at 2x, whole: what the window asks room for.
constexpr QSize kZoomedScreen(2 * protocol::kImageWidth + 2 * kSurround,
                              2 * protocol::kImageHeight + 2 * kSurround);

// Room kept for the title bar and the borders a window manager puts around
// the window, before it has said how large they are.
constexpr QMargins kAssumedDecoration(8, 36, 8, 8);

// QString::number ignores the system's locale, so the point is always there to be replaced by the
// Portuguese comma: 0.456 gives 0,46.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rounds to the nearest whole pixel, since the sides of a frame can be fractions: 391.81 gives
// 392.
QString number(double value)
{
    return QString::number(qRound64(value));
}

// The black background fills the padding too, which makes the edge line inside the grey border.
// Border and padding take kSurround from each side, so a caller must size the label 2 * kSurround
// larger than its picture, or the picture is cut.
QLabel *screenLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: #000000; border: %1px solid #808080; "
                                        "padding: %2px; }")
                             .arg(kBezel)
                             .arg(kEdgeLine));
    return label;
}

// Asks for the enlarged screen whole, so the window opens with room for it
// where the screen has that room; a smaller window scrolls it.
class ZoomArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The scroll area's own frame comes on top of the label, on both sides. QScrollArea's default
    // hint follows the current size of the widget inside, which changes with the picture and the
    // zoom.
    QSize sizeHint() const override
    {
        return kZoomedScreen + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

// Takes the first local file of a drag and skips web addresses; empty when there is none. Dragging
// and dropping both ask here, so what the window accepts is also what it can open.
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
    // No default label, so the compiler can point out a FitMode that has no case here.
    case FitMode::Stretch:
    case FitMode::Auto:
        break;
    }
    return QStringLiteral("Esticar: a imagem inteira, com as proporções alteradas.");
}

} // namespace

// The builders fill the members that the connections and slots use, so they run first;
// buildOptions() is reached through buildDeviceColumn(). showBackground() needs both m_background
// and the settings of m_preparation.
PrepareWindow::PrepareWindow(PrepareDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_preparation(new Preparation(this))
{
    setObjectName(QStringLiteral("prepare_window"));
    setWindowTitle(QStringLiteral("Preparar imagem"));
    setAcceptDrops(true);

    auto *open = new QPushButton(QStringLiteral("Abrir imagem…"), this);
    open->setObjectName(QStringLiteral("prepare_open"));
    m_file = new QLabel(QStringLiteral("Abra uma imagem ou arraste-a para esta janela."), this);
    m_file->setObjectName(QStringLiteral("prepare_file"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *top = new QHBoxLayout;
    top->addWidget(open);
    top->addWidget(m_file, 1);

    // The wide pictures on the left, the screen at real size and the
    // choices on the right: the window fits a 1280 x 800 screen with a panel
    // and still shows the 2x view whole.
    auto *left = new QVBoxLayout;
    left->addWidget(buildSourceColumn(), 1);
    left->addWidget(buildZoomed(), 0);
    auto *pictures = new QHBoxLayout;
    pictures->addLayout(left, 1);
    pictures->addWidget(buildDeviceColumn(), 0);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("prepare_busy"));
    m_busy->setRange(0, 0); // no end known: it only says that work goes on
    m_busy->setMaximumWidth(120);
    m_busy->setTextVisible(false);
    m_busy->setVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("prepare_status"));
    m_status->setWordWrap(true);
    m_save = new QPushButton(QStringLiteral("&Salvar"), this);
    m_save->setObjectName(QStringLiteral("prepare_save"));
    // Stays off until showView() or showBusy() finds the preparation settled.
    m_save->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("prepare_close"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_busy);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_save);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(pictures, 1);
    layout->addLayout(bottom);

    connect(open, &QPushButton::clicked, this, &PrepareWindow::chooseFile);
    connect(m_save, &QPushButton::clicked, this, &PrepareWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The figures name the picture's size, which the source's preview brings.
    connect(m_preparation, &Preparation::sourceChanged, this, [this] {
        showSource();
        showView();
    });
    connect(m_preparation, &Preparation::viewChanged, this, &PrepareWindow::showView);
    connect(m_preparation, &Preparation::busyChanged, this, &PrepareWindow::showBusy);
    // Only the frame is replaced in the copy, so mode, background and dither stay as they are.
    connect(m_source, &SourceView::frameMoved, this, [this](const QRectF &frame) {
        PrepareSettings settings = m_preparation->settings();
        settings.frame = frame;
        m_preparation->setSettings(settings);
    });
    showBackground();
}

QWidget *PrepareWindow::buildSourceColumn()
{
    auto *box = new QGroupBox(QStringLiteral("Imagem de origem"), this);
    m_source = new SourceView(box);
    m_source->setObjectName(QStringLiteral("prepare_source"));
    m_hint = new QLabel(QStringLiteral("Arraste o quadro para escolher o que fica; a roda do "
                                       "mouse o aumenta ou diminui."),
                        box);
    m_hint->setObjectName(QStringLiteral("prepare_hint"));
    // One line, the column being wide enough: a wrapping label would make
    // the column's height depend on its width, and the layout would then
    // take the 2x view's room for it.
    m_hint->setVisible(false);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_source, 1);
    layout->addWidget(m_hint);
    return box;
}

QWidget *PrepareWindow::buildDeviceColumn()
{
    auto *column = new QWidget(this);
    auto *box = new QGroupBox(QStringLiteral("No display, em tamanho real"), column);
    m_device = screenLabel(QStringLiteral("prepare_device_view"), box);
    // 360 x 152, exactly the picture and its surround, so the picture is shown unscaled and uncut.
    m_device->setFixedSize(protocol::kImageWidth + 2 * kSurround,
                           protocol::kImageHeight + 2 * kSurround);
    m_figures = new QLabel(box);
    m_figures->setObjectName(QStringLiteral("prepare_figures"));
    m_figures->setWordWrap(true);
    // Makes the text wrap at the width of the screen above instead of widening the column. width()
    // can be read here because setFixedSize() has already applied it.
    m_figures->setFixedWidth(m_device->width());
    // Room for the longest figures, so the screen above never shrinks.
    m_figures->setMinimumHeight(4 * m_figures->fontMetrics().lineSpacing());
    m_figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *screen = new QVBoxLayout(box);
    screen->addWidget(m_device);
    screen->addWidget(m_figures);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(buildOptions());
    layout->addStretch(1);
    return column;
}

QWidget *PrepareWindow::buildZoomed()
{
    auto *box = new QGroupBox(QStringLiteral("No display, ampliado"), this);
    auto *zoomColumn = new QVBoxLayout;
    m_zoom = new QButtonGroup(box);
    // The factor doubles as the button's id, which showZoom() reads back with checkedId(); another
    // factor needs only another entry here.
    for (const int factor : {2, 4}) {
        auto *button = new QRadioButton(QStringLiteral("%1x").arg(factor), box);
        button->setObjectName(QStringLiteral("prepare_zoom_%1x").arg(factor));
        m_zoom->addButton(button, factor);
        zoomColumn->addWidget(button);
    }
    m_zoom->button(2)->setChecked(true);
    zoomColumn->addStretch(1);
    connect(m_zoom, &QButtonGroup::idClicked, this, &PrepareWindow::showZoom);

    m_zoomed = screenLabel(QStringLiteral("prepare_zoomed_view"), box);
    auto *scroll = m_zoomArea = new ZoomArea(box);
    scroll->setObjectName(QStringLiteral("prepare_zoomed_area"));
    // The area is not set to resize its widget, so the label keeps the size that showZoom() gives
    // it and whatever does not fit is scrolled.
    scroll->setWidget(m_zoomed);
    scroll->setAlignment(Qt::AlignCenter);
    // 2x whole when the screen has room; a small screen scrolls it.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // 152 pixels, the height of the screen at 1x with its surround. showOnScreen() sets this
    // minimum anew once it knows the room on the screen.
    scroll->setMinimumHeight(protocol::kImageHeight + 2 * kSurround);

    auto *layout = new QHBoxLayout(box);
    layout->addLayout(zoomColumn);
    layout->addWidget(scroll, 1);
    return box;
}

QWidget *PrepareWindow::buildOptions()
{
    auto *box = new QGroupBox(QStringLiteral("Ajuste ao display"), this);
    auto *fits = new QHBoxLayout;
    m_fit = new QButtonGroup(box);
    // One row for each fit the user can choose. FitMode::Auto has none, so no button stands for
    // it.
    const struct {
        const char *label;
        const char *key;
        FitMode mode;
        const char *tip;
    } choices[] = {
        {"Preencher", "prepare_fit_cover", FitMode::Cover,
         "Preenche o display; o que sai do quadro é cortado."},
        {"Ajustar", "prepare_fit_contain", FitMode::Contain,
         "A imagem inteira, com bordas da cor de fundo."},
        {"Esticar", "prepare_fit_stretch", FitMode::Stretch,
         "A imagem inteira no display todo, deformada."},
    };
    for (const auto &fit : choices) {
        auto *button = new QRadioButton(QString::fromUtf8(fit.label), box);
        button->setObjectName(QString::fromLatin1(fit.key));
        button->setToolTip(QString::fromUtf8(fit.tip));
        // The id is the FitMode itself: chooseFit() casts it back, and showView() finds the button
        // to check by it.
        m_fit->addButton(button, int(fit.mode));
        fits->addWidget(button);
    }
    fits->addStretch(1);
    // idClicked comes from clicks and not from setChecked(), so showView() can check a button
    // without running chooseFit() again.
    connect(m_fit, &QButtonGroup::idClicked, this, &PrepareWindow::chooseFit);

    auto *colour = new QHBoxLayout;
    colour->addWidget(new QLabel(QStringLiteral("Cor de fundo:"), box));
    m_background = new QPushButton(box);
    m_background->setObjectName(QStringLiteral("prepare_background"));
    m_background->setToolTip(QStringLiteral("Nas bordas de \"Ajustar\" e sob as partes "
                                            "transparentes da imagem."));
    connect(m_background, &QPushButton::clicked, this, &PrepareWindow::chooseBackground);
    colour->addWidget(m_background);
    colour->addSpacing(16);
    colour->addStretch(1);

    m_dither = new QCheckBox(QStringLiteral("Pontilhado"), box);
    m_dither->setObjectName(QStringLiteral("prepare_dither"));
    m_dither->setToolTip(QStringLiteral("Mistura pontos de cores vizinhas para imitar as que "
                                        "faltam; desligue para logotipos de cores chapadas."));
    // Set before the connection below, so this initial state is not written into the settings;
    // openFile() later takes the state from them.
    m_dither->setChecked(true);
    connect(m_dither, &QCheckBox::toggled, this, [this](bool on) {
        PrepareSettings settings = m_preparation->settings();
        settings.dither = on;
        m_preparation->setSettings(settings);
    });

    // The layout holds label, button, spacing and stretch, so the box goes in at index 3, just
    // before the stretch, and stays at the left.
    colour->insertWidget(colour->count() - 1, m_dither);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(fits);
    layout->addLayout(colour);
    return box;
}

// Used by the dialog, by a drop and by callers with settings of their own in start. The status is
// cleared before open(), so a message that a signal writes during that call is not wiped. The
// controls are set after it, from the settings then in force.
void PrepareWindow::openFile(const QString &path, const std::optional<PrepareSettings> &start)
{
    m_file->setText(QDir::toNativeSeparators(path));
    m_status->clear();
    m_preparation->open(path, start);
    // Without the blocker, setChecked() would run the toggled handler, which would hand the
    // settings straight back to m_preparation as if the user had changed them.
    const QSignalBlocker quiet(m_dither);
    m_dither->setChecked(m_preparation->settings().dither);
    showBackground();
}

// Chooses the height of the zoom area, then the window's size, then its place, and only then shows
// it; each step needs the result of the one before.
void PrepareWindow::showOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        show();
        return;
    }
    // The free part of the screen (panels left out), less the window
    // manager's frame; then in its middle.
    const QRect free = screen->availableGeometry();
    // An available area of 1280 x 770 leaves 1264 x 726 for the window's contents: 8 + 8 off the
    // width, 36 + 8 off the height.
    const QRect room = free.marginsRemoved(kAssumedDecoration);
    // The 2x view whole where the screen has the room, the source view
    // giving way; on a smaller screen it scrolls.
    const int frame = 2 * m_zoomArea->frameWidth();
    m_zoomArea->setMinimumHeight(kZoomedScreen.height() + frame);
    // Recomputes the layout at once, so that minimumSizeHint() already counts the new minimum
    // height.
    layout()->activate();
    if (minimumSizeHint().height() > room.height())
        m_zoomArea->setMinimumHeight(protocol::kImageHeight + 2 * kSurround + frame);
    // Once more, since the minimum may just have been lowered and both hints are read next.
    layout()->activate();
    // The room is applied last, so it wins over both hints and the size asked for never exceeds
    // the screen's free part.
    const QSize size = sizeHint().expandedTo(minimumSizeHint()).boundedTo(room.size());
    resize(size);
    // move() places the window's outer frame while resize() sets the inside, so the decoration is
    // added again for the centring.
    const QSize framed = size.grownBy(kAssumedDecoration);
    // max() keeps the title bar within the free area when the framed window is larger than it. A
    // frame of 1016 x 770 in a free area of 1280 x 770 at (0, 30) goes to (132, 30).
    move(free.x() + std::max(0, (free.width() - framed.width()) / 2),
         free.y() + std::max(0, (free.height() - framed.height()) / 2));
    show();
}

// Null while there is no view to show, which showView() takes as the sign to clear both screens.
QImage PrepareWindow::deviceView() const
{
    return m_preparation->view().deviceView;
}

// Without this acceptance Qt delivers no drop, so a drag without a local file is turned away here.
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
    // Starts in the folder of the open picture, or in the user's pictures folder when nothing is
    // open.
    const QString folder = m_preparation->path().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                               : QFileInfo(m_preparation->path()).absolutePath();
    const QString path = m_dialogs.openFileName(this, folder);
    if (!path.isEmpty())
        openFile(path);
}

// Takes the button's id, which is a FitMode. A frame already in the settings is kept in the other
// modes too, so going back to Cover finds it where it was.
void PrepareWindow::chooseFit(int id)
{
    PrepareSettings settings = m_preparation->settings();
    settings.mode = FitMode(id);
    const QSizeF size = m_preparation->source().size;
    // Needs the picture's size; while that is unknown the mode is set without a frame, and
    // showView() picks up one that arrives with a result.
    if (settings.mode == FitMode::Cover && !settings.frame && !size.isEmpty()) {
        // The largest frame of the display's proportions, in the middle.
        const QSizeF frame =
            QSizeF(protocol::kImageWidth, protocol::kImageHeight).scaled(size, Qt::KeepAspectRatio);
        // A picture of 1000 x 1000 gets a frame of 1000 x 391.8 at (0, 304.1): full width, with
        // the spare height split evenly above and below.
        settings.frame = QRectF(
            QPointF((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2),
            frame);
    }
    m_preparation->setSettings(settings);
    // Frame and hint depend on the mode, so they are redrawn now.
    showSource();
}

void PrepareWindow::chooseBackground()
{
    const auto colour = m_dialogs.colour(this, m_preparation->settings().background);
    // No colour means that the choice was given up; the settings stay untouched.
    if (!colour)
        return;
    PrepareSettings settings = m_preparation->settings();
    settings.background = *colour;
    m_preparation->setSettings(settings);
    showBackground();
}

// showView() does not refresh the button, so code that changes the background or opens a picture
// must call this. The text leaves out alpha: a colour of 255, 128, 0 reads #FF8000.
void PrepareWindow::showBackground()
{
    const QColor colour = m_preparation->settings().background;
    QPixmap swatch(32, 16);
    swatch.fill(colour);
    m_background->setIcon(QIcon(swatch));
    m_background->setText(colour.name(QColor::HexRgb).toUpper());
}

// Writes nothing unless the preparation is settled and a target is chosen. An empty name from the
// dialog ends it without a message.
void PrepareWindow::save()
{
    if (!m_preparation->settled())
        return;
    const QString source = m_preparation->path();
    const QString suggested = suggestedSavePath(
        source, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString target = m_dialogs.saveFileName(this, suggested);
    if (target.isEmpty())
        return;
    // The file gets the indexed picture of the view, not the RGB deviceView that the labels show.
    // An empty string back means success.
    const QString error =
        savePreparedPng(target, source, indexedPng(m_preparation->view().image), m_fileCalls);
    // The error goes to the status line as well as to a dialog, so it can still be read once the
    // dialog is closed.
    if (!error.isEmpty()) {
        m_status->setText(error);
        m_dialogs.message(this, error);
        return;
    }
    m_status->setText(QStringLiteral("Salvo em %1.").arg(QDir::toNativeSeparators(target)));
    // Sent only after the file was written without an error.
    emit saved(target);
}

// Cover with a frame shows that frame; Auto, or a picture of unknown size, shows none; the rest
// outline the whole picture. The second argument of setFrame() is true in the first case alone.
void PrepareWindow::showSource()
{
    const SourcePreview &source = m_preparation->source();
    m_source->setPicture(source.picture, source.size);
    const PrepareSettings &settings = m_preparation->settings();
    const bool cover = settings.mode == FitMode::Cover;
    if (cover && settings.frame)
        m_source->setFrame(settings.frame, true);
    else if (settings.mode == FitMode::Auto || source.size.isEmpty())
        m_source->setFrame(std::nullopt, false);
    else
        m_source->setFrame(QRectF(QPointF(0, 0), source.size), false);
    m_hint->setVisible(cover);
    // An empty error leaves the status line alone, so a message already there is not wiped.
    if (!source.error.isEmpty())
        m_status->setText(source.error);
}

// Runs for quick and refined results alike, and after a change of the source, so it must cope with
// a view that is null, failed or not yet refined.
void PrepareWindow::showView()
{
    const PreparedView &view = m_preparation->view();
    const PrepareSettings &settings = m_preparation->settings();
    // button() returns null for Auto, which has no button; the check then stays where it was.
    if (QAbstractButton *fit = m_fit->button(int(settings.mode)))
        fit->setChecked(true);
    // The frame may have come with the first result.
    if (m_source->frame() != settings.frame || settings.mode != FitMode::Cover)
        showSource();
    if (view.deviceView.isNull()) {
        m_device->clear();
        m_zoomed->clear();
        // The label is not in a layout, so it would keep its old size and leave an empty bezel to
        // scroll.
        m_zoomed->resize(0, 0);
    } else {
        m_device->setPixmap(QPixmap::fromImage(view.deviceView));
        showZoom();
    }
    // Only the refined result has a tip; it is removed first so that old figures do not linger
    // beside a newer text.
    m_figures->setToolTip(QString());
    // The order matters: an error wins over figures, and the note on the quick view appears only
    // when there is a picture but no refined result.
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
    // Asked anew with each view, since a change of settings can leave the picture on screen out of
    // date.
    m_save->setEnabled(m_preparation->settled());
}

// Called by showView() for a new picture and by a click on a factor, when the picture may still be
// missing.
void PrepareWindow::showZoom()
{
    const QImage &view = m_preparation->view().deviceView;
    if (view.isNull())
        return;
    // checkedId() is -1 when no button is checked; max() turns that into 1x, as a negative factor
    // would give an invalid size.
    const int factor = std::max(1, m_zoom->checkedId());
    // Nearest neighbour: each device pixel a square of factor x factor.
    const QImage big =
        view.scaled(view.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_zoomed->setPixmap(QPixmap::fromImage(big));
    // At 2x the picture is 684 x 268 and the label 702 x 286, the size of kZoomedScreen; at 4x it
    // is 1386 x 554. It must be set before ensureVisible(), which works from the label's size.
    m_zoomed->resize(big.size() + QSize(2 * kSurround, 2 * kSurround));
    // Where the area is smaller than the picture, its middle shows first.
    m_zoomArea->ensureVisible(m_zoomed->width() / 2, m_zoomed->height() / 2,
                              m_zoomArea->viewport()->width() / 2,
                              m_zoomArea->viewport()->height() / 2);
}

// Shows that work goes on, and clears the status line afterwards only if it still holds the text
// set here, so an error or a note on saving written meanwhile stays.
void PrepareWindow::showBusy(bool busy)
{
    m_busy->setVisible(busy);
    if (busy)
        m_status->setText(QStringLiteral("Preparando…"));
    else if (m_status->text() == QStringLiteral("Preparando…"))
        m_status->clear();
    m_save->setEnabled(m_preparation->settled());
}
