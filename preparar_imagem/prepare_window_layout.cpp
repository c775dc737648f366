#include "prepare_window.h"

#include "preparation.h"
#include "protocol.h"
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

// The window built: its columns, the enlarged screen and the options, and
// its place on the screen. What it does is in prepare_window.cpp.
namespace {

// Room kept for the title bar and the borders a window manager puts around
// the window, before it has said how large they are.
constexpr QMargins kAssumedDecoration(8, 36, 8, 8);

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
    QSize sizeHint() const override
    {
        return kZoomedScreen + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace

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
    m_device->setFixedSize(protocol::kImageWidth + 2 * kSurround,
                           protocol::kImageHeight + 2 * kSurround);
    m_figures = new QLabel(box);
    m_figures->setObjectName(QStringLiteral("prepare_figures"));
    m_figures->setWordWrap(true);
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
    scroll->setWidget(m_zoomed);
    scroll->setAlignment(Qt::AlignCenter);
    // 2x whole when the screen has room; a small screen scrolls it.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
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
        m_fit->addButton(button, int(fit.mode));
        fits->addWidget(button);
    }
    fits->addStretch(1);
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
    m_dither->setChecked(true);
    connect(m_dither, &QCheckBox::toggled, this, [this](bool on) {
        PrepareSettings settings = m_preparation->settings();
        settings.dither = on;
        m_preparation->setSettings(settings);
    });

    colour->insertWidget(colour->count() - 1, m_dither);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(fits);
    layout->addLayout(colour);
    return box;
}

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
    const QRect room = free.marginsRemoved(kAssumedDecoration);
    // The 2x view whole where the screen has the room, the source view
    // giving way; on a smaller screen it scrolls.
    const int frame = 2 * m_zoomArea->frameWidth();
    m_zoomArea->setMinimumHeight(kZoomedScreen.height() + frame);
    layout()->activate();
    if (minimumSizeHint().height() > room.height())
        m_zoomArea->setMinimumHeight(protocol::kImageHeight + 2 * kSurround + frame);
    layout()->activate();
    const QSize size = sizeHint().expandedTo(minimumSizeHint()).boundedTo(room.size());
    resize(size);
    const QSize framed = size.grownBy(kAssumedDecoration);
    move(free.x() + std::max(0, (free.width() - framed.width()) / 2),
         free.y() + std::max(0, (free.height() - framed.height()) / 2));
    show();
}
