#include "file_preview_pane.h"

#include "device_qimage.h"
#include "image_facts.h"
#include "protocol.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long the highlight rests on a file before its quick view is started.
constexpr int kRestMs = 120;
// A quick view takes a fraction of a second; one that takes this long is
// given up.
constexpr int kPreviewLimitMs = 20000;
// Quick views kept for files highlighted again, each 180 kB.
constexpr qsizetype kKeptPreviews = 64;

QString number(long long value)
{
    return QString::number(value);
}

QString sizeText(int width, int height)
{
    return number(width) + QStringLiteral(" x ") + number(height);
}

// The device's screen as the preparation window draws it: a grey bezel and a
// black line, so that its edge shows whatever the picture's borders are.
QLabel *screenLabel(const QString &key, QWidget *parent)
{
    constexpr int bezel = 8, line = 1;
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setFixedSize(protocol::kImageWidth + 2 * (bezel + line),
                        protocol::kImageHeight + 2 * (bezel + line));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: #000000; border: %1px solid #808080; padding: %2px; }")
            .arg(bezel)
            .arg(line));
    return label;
}

} // namespace

QString describeFacts(const ImageFacts &facts)
{
    using Kind = ImageFacts::Kind;
    const QString size = sizeText(facts.width, facts.height);
    const QString deviceSize = sizeText(protocol::kImageWidth, protocol::kImageHeight);
    switch (facts.kind) {
    case Kind::Accepted: {
        QString text = QStringLiteral("PNG de ") + deviceSize;
        if (facts.alpha)
            text += QStringLiteral(", com transparência");
        text += QStringLiteral(", ") + number(facts.colours) +
                (facts.colours == 1 ? QStringLiteral(" cor") : QStringLiteral(" cores"));
        // The device tells colours apart by their keys: past 256 keys, or
        // where two colours share one, it shows other colours than the file's.
        if (facts.keys > int(protocol::kPaletteEntries))
            text += QStringLiteral(";\no display mostra ") +
                    number(int(protocol::kPaletteEntries)) +
                    QStringLiteral(" e troca as outras pela mais próxima");
        else if (facts.colours > facts.keys)
            text += QStringLiteral(";\no display não distingue ") + number(facts.sharedColours) +
                    QStringLiteral(" delas de outras e as mostra iguais");
        else
            text += QStringLiteral(": o display mostra como está");
        return text + QLatin1Char('.');
    }
    case Kind::WrongSize:
        return QStringLiteral("PNG de ") + size + QStringLiteral(".\nO display exige ") +
               deviceSize + QStringLiteral(": prepare a imagem.");
    case Kind::Unsupported:
        return QStringLiteral("PNG de ") + deviceSize +
               QStringLiteral(" em tons de cinza ou de 16 bits.\nO display exige "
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
    : QWidget(parent), m_view(screenLabel(QStringLiteral("file_preview_view"), this)),
      m_preparedCaption(new QLabel(QStringLiteral("Com \"Preparar…\" (vista rápida):"), this)),
      m_prepared(screenLabel(QStringLiteral("file_preview_prepared"), this)),
      m_facts(new QLabel(this)), m_prepare(new QPushButton(QStringLiteral("Preparar…"), this)),
      m_rest(new QTimer(this))
{
    setObjectName(QStringLiteral("file_preview"));
    m_preparedCaption->setObjectName(QStringLiteral("file_preview_prepared_caption"));
    m_facts->setObjectName(QStringLiteral("file_preview_facts"));
    m_prepare->setObjectName(QStringLiteral("file_preview_prepare"));
    m_facts->setWordWrap(true);
    m_facts->setFixedWidth(m_view->width());
    m_facts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preparedCaption->setVisible(false);
    m_prepared->setVisible(false);
    m_prepare->setVisible(false);
    connect(m_prepare, &QPushButton::clicked, this, [this] { emit prepareRequested(m_path); });
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, &FilePreviewPane::startPreview);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(m_preparedCaption);
    layout->addWidget(m_prepared);
    layout->addWidget(m_facts);
    layout->addWidget(m_prepare, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

FilePreviewPane::~FilePreviewPane()
{
    // The dialog does not wait for a quick view nobody will see: it ends on
    // its own, a moment later, and goes.
    if (m_running) {
        m_running->disconnect(this);
        m_running->setParent(nullptr);
        connect(m_running, &QProcess::finished, m_running, &QObject::deleteLater);
    }
}

void FilePreviewPane::follow(QFileDialog *dialog)
{
    connect(dialog, &QFileDialog::currentChanged, this, &FilePreviewPane::describe);
    // A keyboard user types the name instead of moving the highlight.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        return;
    connect(name, &QLineEdit::textEdited, this, [this, dialog](const QString &typed) {
        if (typed.isEmpty())
            return;
        const QFileInfo named(dialog->directory().filePath(typed));
        const QString path = named.exists() ? named.absoluteFilePath() : QString();
        if (path != m_path)
            describe(path);
    });
}

void FilePreviewPane::describe(const QString &path)
{
    m_path = path;
    m_wanted.clear();
    m_rest->stop();
    showPrepared({});
    m_preparedCaption->setVisible(false);
    m_prepared->setVisible(false);
    if (path.isEmpty()) {
        m_view->clear();
        m_view->setVisible(true);
        m_facts->clear();
        m_prepare->setVisible(false);
        return;
    }
    show(readImageFacts(QFile::encodeName(path).toStdString()));
}

void FilePreviewPane::show(const ImageFacts &facts)
{
    const QImage view = deviceQImage(facts.transfer);
    if (view.isNull())
        m_view->clear();
    else
        m_view->setPixmap(QPixmap::fromImage(view));
    m_facts->setText(describeFacts(facts));
    // Only while someone listens: the program wires it when preparing exists.
    m_prepare->setVisible(facts.worthPreparing() && isSignalConnected(QMetaMethod::fromSignal(
                                                        &FilePreviewPane::prepareRequested)));
    // A picture "Carregar Imagem" refuses has no screen of its own: the quick
    // view takes its place.
    const bool quick = facts.worthPreparing() && !m_program.isEmpty();
    m_view->setVisible(!view.isNull() || !quick);
    m_preparedCaption->setVisible(quick);
    m_prepared->setVisible(quick);
    if (!quick)
        return;
    const auto known = m_previews.constFind(cacheKey(m_path));
    if (known != m_previews.cend()) {
        showPrepared(*known);
        emit preparedViewReady();
        return;
    }
    m_wanted = m_path;
    m_rest->start();
}

QString FilePreviewPane::cacheKey(const QString &path) const
{
    const QFileInfo file(path);
    return path + QLatin1Char('\n') + QString::number(file.size()) + QLatin1Char('\n') +
           QString::number(file.lastModified().toMSecsSinceEpoch());
}

void FilePreviewPane::startPreview()
{
    // One at a time: the file wanted now goes when the running one ends.
    if (m_running || m_wanted.isEmpty() || m_program.isEmpty())
        return;
    const QString path = m_wanted;
    m_wanted.clear();
    auto *process = m_running = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments({QStringLiteral("--preview"), QStringLiteral("--"), path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this,
            [this, process, path] { previewDone(process, path); });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, path](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    previewDone(process, path);
            });
    QTimer::singleShot(kPreviewLimitMs, process, [process] { process->kill(); });
    process->start();
}

void FilePreviewPane::previewDone(QProcess *process, const QString &path)
{
    m_running = nullptr;
    QImage view;
    if (process->error() != QProcess::FailedToStart &&
        process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) {
        // The program's own PNG, read with Qt's built-in reader.
        view.loadFromData(process->readAllStandardOutput(), "PNG");
        if (view.size() != QSize(protocol::kImageWidth, protocol::kImageHeight))
            view = QImage();
    }
    process->deleteLater();
    // A program that could not start is not asked again for every file.
    if (process->error() == QProcess::FailedToStart)
        m_program.clear();
    else {
        // A few hundred files browsed would otherwise keep tens of megabytes.
        if (m_previews.size() >= kKeptPreviews)
            m_previews.clear();
        m_previews.insert(cacheKey(path), view);
    }
    if (path == m_path) {
        showPrepared(view);
        if (view.isNull()) {
            m_preparedCaption->setVisible(false);
            m_prepared->setVisible(false);
            m_view->setVisible(true);
        }
        emit preparedViewReady();
    }
    if (!m_rest->isActive())
        startPreview();
}

void FilePreviewPane::showPrepared(const QImage &view)
{
    m_preparedImage = view;
    if (view.isNull())
        m_prepared->clear();
    else
        m_prepared->setPixmap(QPixmap::fromImage(view));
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
