/*
 * Proposes a path for the prepared picture and writes its PNG, giving back an empty string or a
 * message for the operator. savePreparedPng first turns down empty data and targets that must not
 * be replaced, then hands the bytes to saveFileWhole and translates the error code it returns.
 * writableFolder serves both halves: it picks the suggested folder, and it tells a folder without
 * permission from a protected file.
 */
#include "save_prepared.h"

#include "file_access.h"
#include "protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// Letters with their accents taken off; anything else outside ASCII or
// unsafe in a name becomes '_'.
QString asciiName(const QString &name)
{
    QString out;
    // KD splits "ã" into "a" and a combining tilde, which isMark then drops: "São João" becomes
    // "Sao_Joao". A character outside the BMP is two QChars and so gives two "_".
    for (const QChar c : name.normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue;
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') ||
                                                 c == QLatin1Char('_') || c == QLatin1Char('.'));
        out += plain ? c : QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("imagem") : out;
}

bool writableFolder(const QString &folder)
{
    return isWritableFolder(QFile::encodeName(folder).toStdString());
}

bool sameFile(const std::string &a, const std::string &b)
{
    FileIdentity x, y;
    // False as well when either path can't be identified, so the refusal in savePreparedPng needs
    // both identities to be read.
    return identifyFile(a, &x) && identifyFile(b, &y) && x == y;
}

QString quoted(const QString &path)
{
    return QStringLiteral("“") + QDir::toNativeSeparators(path) + QStringLiteral("”");
}

} // namespace

QString suggestedSavePath(const QString &source, const QString &picturesFolder)
{
    const QFileInfo info(source);
    // completeBaseName cuts only the last suffix: "foto.v2.jpg" gives "foto.v2-342x134.png", and
    // ".jpg" leaves nothing, so asciiName answers "imagem".
    const QString name =
        asciiName(info.completeBaseName()) +
        QStringLiteral("-%1x%2.png").arg(protocol::kImageWidth).arg(protocol::kImageHeight);
    const QString beside = info.absolutePath();
    if (writableFolder(beside))
        return QDir(beside).filePath(name);
    const QString pictures = picturesFolder.isEmpty() ? QDir::homePath() : picturesFolder;
    return QDir(pictures).filePath(name);
}

QString savePreparedPng(const QString &target, const QString &source, const QByteArray &png,
                        const FileCalls &calls)
{
    const QString nothing = QStringLiteral(" Nada foi gravado.");
    const std::string path = QFile::encodeName(target).toStdString();
    const QString folder = QFileInfo(target).absolutePath();
    if (png.isEmpty())
        return QStringLiteral("A imagem preparada não pôde ser codificada em PNG.") + nothing;
    if (sameFile(path, QFile::encodeName(source).toStdString()))
        return QStringLiteral("%1 é a própria imagem de origem: salvar ali a apagaria. Escolha "
                              "outro nome.")
                   .arg(quoted(target)) +
               nothing;
    // A nonzero result doesn't stop the save here: the kind is then unknown, and the write below
    // reports what is wrong, if anything.
    if (FileKind kind = FileKind::Other; fileKindAt(path, &kind) == 0) {
        if (kind == FileKind::Folder)
            return QStringLiteral("%1 é uma pasta.").arg(quoted(target)) + nothing;
        if (kind != FileKind::Regular)
            return QStringLiteral("%1 não é um arquivo comum.").arg(quoted(target)) + nothing;
    }
    const int error = saveFileWhole(path, std::vector<std::uint8_t>(png.begin(), png.end()), calls);
    if (diskFull(error))
        return QStringLiteral("Não há espaço livre no disco para salvar %1.").arg(quoted(target)) +
               nothing;
    switch (error) {
    case 0:
        return {};
    case EROFS:
        return QStringLiteral("A pasta %1 fica num disco só de leitura.").arg(quoted(folder)) +
               nothing;
    case EACCES:
    case EPERM:
        // These codes can come from the folder or from the file. A target that exists in a
        // writable folder is taken to be protected itself; otherwise the folder is named.
        if (QFileInfo::exists(target) && !writableFolder(folder))
            return QStringLiteral("Sem permissão para gravar na pasta %1.").arg(quoted(folder)) +
                   nothing;
        if (QFileInfo::exists(target))
            return QStringLiteral("%1 está protegido contra gravação.").arg(quoted(target)) +
                   nothing;
        return QStringLiteral("Sem permissão para gravar na pasta %1.").arg(quoted(folder)) +
               nothing;
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("A pasta %1 não existe.").arg(quoted(folder)) + nothing;
    case EISDIR:
        return QStringLiteral("%1 é uma pasta.").arg(quoted(target)) + nothing;
    default:
        break;
    }
    // The two-value arg replaces both places in one pass, so a path holding "%2" keeps it.
    return QStringLiteral("Não foi possível salvar %1: %2.")
               .arg(quoted(target), QString::fromLocal8Bit(std::strerror(error))) +
           nothing;
}
