#include "file_preview_pane.h"

#include "image_facts.h"
#include "protocol.h"
#include "render.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString number(long long value)
{
    return QString::number(value);
}

QImage deviceViewOf(const ImageFacts &facts)
{
    const std::vector<std::uint32_t> view = renderDeviceView(facts.transfer);
    if (view.empty())
        return {};
    QImage image(protocol::kImageWidth, protocol::kImageHeight, QImage::Format_RGB32);
    for (int row = 0; row < protocol::kImageHeight; ++row)
        std::copy_n(view.begin() + std::ptrdiff_t(row) * protocol::kImageWidth,
                    protocol::kImageWidth, reinterpret_cast<QRgb *>(image.scanLine(row)));
    return image;
}

} // namespace

QString describeFacts(const ImageFacts &facts)
{
    using Kind = ImageFacts::Kind;
    const QString size = number(facts.width) + QStringLiteral(" x ") + number(facts.height);
    switch (facts.kind) {
    case Kind::Accepted: {
        QString text = QStringLiteral("PNG de 342 x 134, ") + number(facts.colours) +
                       (facts.colours == 1 ? QStringLiteral(" cor") : QStringLiteral(" cores"));
        if (facts.alpha)
            text += QStringLiteral(", com transparência");
        if (facts.keys > int(protocol::kPaletteEntries))
            text += QStringLiteral(".\nMais de 256 cores: o display funde as demais (") +
                    number(facts.keys) + QStringLiteral(" cores)");
        else if (facts.colours > facts.keys)
            text += QStringLiteral(".\n") + number(facts.sharedColours) +
                    QStringLiteral(" cores dividem a chave de cor com outras e aparecem como "
                                   "uma só no display");
        else
            text += QStringLiteral(": o display mostra como está");
        return text + QLatin1Char('.');
    }
    case Kind::WrongSize:
        return QStringLiteral("PNG de ") + size +
               QStringLiteral(".\nO display exige 342 x 134: prepare a imagem.");
    case Kind::Unsupported:
        return QStringLiteral("PNG de 342 x 134 em tons de cinza ou de 16 bits.\nO display exige "
                              "3 ou 4 canais de 8 bits: prepare a imagem.");
    case Kind::Corrupt:
        return QStringLiteral("PNG incompleto ou corrompido.");
    case Kind::OtherFormat:
        return QStringLiteral("Imagem ") + QString::fromStdString(facts.format) +
               QStringLiteral(".\n\"Carregar Imagem\" aceita só PNG: prepare a imagem.");
    case Kind::NotAPicture:
        return QStringLiteral("Não é uma imagem.");
    case Kind::NotAFile:
        return QStringLiteral("Não é um arquivo comum.");
    case Kind::Unreadable:
        break;
    }
    return QStringLiteral("Não foi possível ler o arquivo.");
}

FilePreviewPane::FilePreviewPane(QWidget *parent)
    : QWidget(parent), m_view(new QLabel(this)), m_facts(new QLabel(this)),
      m_prepare(new QPushButton(QStringLiteral("Preparar…"), this))
{
    setObjectName(QStringLiteral("file_preview"));
    m_view->setObjectName(QStringLiteral("file_preview_view"));
    m_facts->setObjectName(QStringLiteral("file_preview_facts"));
    m_prepare->setObjectName(QStringLiteral("file_preview_prepare"));
    // The device's screen: black around the picture, 1:1.
    m_view->setFixedSize(protocol::kImageWidth + 16, protocol::kImageHeight + 16);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setStyleSheet(QStringLiteral("background: #000000;"));
    m_facts->setWordWrap(true);
    m_facts->setFixedWidth(m_view->width());
    m_facts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prepare->setVisible(false);
    connect(m_prepare, &QPushButton::clicked, this, [this] { emit prepareRequested(m_path); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(m_facts);
    layout->addWidget(m_prepare, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void FilePreviewPane::describe(const QString &path)
{
    m_path = path;
    if (path.isEmpty()) {
        m_view->clear();
        m_facts->clear();
        m_prepare->setVisible(false);
        return;
    }
    show(readImageFacts(QFile::encodeName(path).toStdString()));
}

void FilePreviewPane::show(const ImageFacts &facts)
{
    const QImage view = deviceViewOf(facts);
    if (view.isNull())
        m_view->clear();
    else
        m_view->setPixmap(QPixmap::fromImage(view));
    m_facts->setText(describeFacts(facts));
    // Only while someone listens: the program wires it when preparing exists.
    m_prepare->setVisible(facts.worthPreparing() &&
                          isSignalConnected(QMetaMethod::fromSignal(&FilePreviewPane::prepareRequested)));
}

QString FilePreviewPane::factsText() const
{
    return m_facts->text();
}

QImage FilePreviewPane::deviceView() const
{
    return m_view->pixmap().toImage();
}

bool FilePreviewPane::offersPreparing() const
{
    return !m_prepare->isHidden();
}
