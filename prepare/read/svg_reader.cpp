#include "svg_reader.h"

#include "source_check.h"
#include "source_reader.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// An element as far as <use> expansion goes: its children and what it uses.
struct Node {
    std::vector<int> children;
    QString uses; // the id a <use> refers to, empty otherwise
};

bool isDataUri(QStringView value)
{
    return value.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

bool isLocalReference(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.isEmpty() || v.startsWith(u'#') || isDataUri(v);
}

// The bytes a data: URI carries (RFC 2397), base64 or percent-encoded;
// nothing when it is not one or its base64 is broken.
std::optional<QByteArray> dataUriBytes(QStringView value)
{
    const QStringView v = value.trimmed();
    if (!isDataUri(v))
        return std::nullopt;
    const qsizetype comma = v.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QStringView header = v.mid(5, comma - 5).trimmed();
    const QByteArray payload = QByteArray::fromPercentEncoding(v.mid(comma + 1).toUtf8());
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return payload;
    QByteArray compact;
    compact.reserve(payload.size());
    for (const char c : payload)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            compact.append(c);
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// What an <image> carries in a data: URI, after the checks a file of its own
// gets: a picture Qt reads, in a canonical data: URI the renderer cannot take
// for anything else; or why the SVG is refused; or neither, when nothing
// would be drawn and the element is dropped.
struct Embedded {
    QString uri;
    Refusal refusal;
    qint64 pixels = 0;
};

Embedded checkEmbedded(QStringView value)
{
    Embedded embedded;
    const std::optional<QByteArray> bytes = dataUriBytes(value);
    if (!bytes || bytes->isEmpty())
        return embedded;
    // A document inside the document would be drawn by Qt SVG's image
    // plugin, which opens what it refers to: never read.
    if (looksLikeSvg(bytes->left(256))) {
        embedded.refusal = refusal(RefusalReason::SvgNested);
        return embedded;
    }
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return embedded;
    if (reader.format().startsWith("svg")) {
        embedded.refusal = refusal(RefusalReason::SvgNested);
        return embedded;
    }
    if (Refusal why = sourceCheckFailure(*bytes); !why.isEmpty()) {
        embedded.refusal = refusal(RefusalReason::SvgRefusedPicture);
        embedded.refusal.cause = std::make_shared<const Refusal>(std::move(why));
        return embedded;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return embedded;
    embedded.pixels = qint64(size.width()) * size.height();
    embedded.uri =
        QStringLiteral("data:image/%1;base64,%2")
            .arg(QString::fromLatin1(reader.format()), QString::fromLatin1(bytes->toBase64()));
    return embedded;
}

// url(...) in a style or presentation attribute that points outside the file.
bool hasOutsideUrl(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("url\\s*\\(\\s*['\"]?\\s*([^)'\"\\s]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    auto it = url.globalMatch(text);
    while (it.hasNext())
        if (!isLocalReference(it.next().capturedView(1)))
            return true;
    return text.contains(QLatin1String("@import"), Qt::CaseInsensitive);
}

bool isHref(const QXmlStreamAttribute &attribute)
{
    return attribute.name() == QLatin1String("href");
}

SvgDocument refuse(Refusal why)
{
    SvgDocument d;
    d.error = std::move(why);
    return d;
}

template <typename... Values> SvgDocument refuse(RefusalReason reason, const Values &...values)
{
    return refuse(refusal(reason, values...));
}

} // namespace

bool looksLikeSvg(const QByteArray &head)
{
    QByteArray h = head;
    if (h.startsWith("\xEF\xBB\xBF"))
        h = h.mid(3);
    h = h.trimmed();
    return h.startsWith("<?xml") || h.startsWith("<svg") || h.startsWith("<!--") ||
           h.startsWith("<!DOCTYPE") || h.startsWith("<!doctype");
}

SvgDocument parseSvg(const QByteArray &bytes)
{
    if (bytes.size() > kMaxSvgBytes)
        return refuse(RefusalReason::SvgTooBig, kMaxSvgBytes / (1024 * 1024));

    QXmlStreamReader reader(bytes);
    QByteArray cleaned;
    QXmlStreamWriter writer(&cleaned);
    std::vector<Node> nodes;
    std::vector<int> stack;
    QHash<QString, int> ids;
    // Depth of the element being dropped with everything inside it, 0 when none.
    int dropping = 0;
    bool rootSeen = false;
    // The pixels of every picture the file carries, held to one picture's limit.
    qint64 embeddedPixels = 0;
    SvgDocument document;

    writer.writeStartDocument();
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            // Entities are where the billion laughs live, and SVG needs none.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u'['))
                return refuse(RefusalReason::SvgEntities);
            break;
        case QXmlStreamReader::EntityReference:
            return refuse(RefusalReason::SvgUndefinedEntities);
        case QXmlStreamReader::ProcessingInstruction:
            break; // xml-stylesheet and any other: dropped
        case QXmlStreamReader::StartElement: {
            if (int(stack.size()) >= kMaxSvgDepth)
                return refuse(RefusalReason::SvgTooDeep, kMaxSvgDepth);
            if (int(nodes.size()) >= kMaxSvgElements)
                return refuse(RefusalReason::SvgTooManyElements, kMaxSvgElements);
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!rootSeen) {
                if (name != QLatin1String("svg"))
                    return refuse(RefusalReason::UnreadableFormat);
                rootSeen = true;
            }
            nodes.push_back({});
            const int index = int(nodes.size()) - 1;
            if (!stack.empty())
                nodes[std::size_t(stack.back())].children.push_back(index);
            stack.push_back(index);
            if (dropping)
                break;
            // An <image> draws only what it carries in a data: URI, read and
            // checked here; any other element refers only to the file's own
            // elements (#id). Everything else, in any case of its scheme, is
            // dropped with the element, so the renderer never opens a file.
            const bool image = name == QLatin1String("image");
            bool outside = false;
            QXmlStreamAttributes kept;
            for (const QXmlStreamAttribute &a : attributes) {
                if (hasOutsideUrl(a.value().toString()))
                    outside = true;
                if (!isHref(a)) {
                    kept.append(a);
                    continue;
                }
                const QStringView v = a.value().trimmed();
                if (!image && (v.isEmpty() || v.startsWith(u'#'))) {
                    kept.append(a);
                    continue;
                }
                if (!image || !isDataUri(v)) {
                    outside = true;
                    continue;
                }
                const Embedded embedded = checkEmbedded(v);
                if (!embedded.refusal.isEmpty())
                    return refuse(embedded.refusal);
                embeddedPixels += embedded.pixels;
                if (embeddedPixels > kMaxWholeDecodePixels)
                    return refuse(RefusalReason::SvgPicturesTooLarge,
                                  kMaxWholeDecodePixels / 1'000'000);
                if (embedded.uri.isEmpty())
                    outside = true; // nothing Qt reads: it would try it as a file name
                else
                    kept.append(a.namespaceUri().toString(), a.name().toString(), embedded.uri);
            }
            if (outside || name == QLatin1String("script") ||
                name == QLatin1String("foreignObject")) {
                dropping = int(stack.size());
                break;
            }
            if (const QString id = attributes.value(QLatin1String("id")).toString(); !id.isEmpty())
                ids.insert(id, index);
            if (name == QLatin1String("use"))
                for (const QXmlStreamAttribute &a : attributes)
                    if (isHref(a) && a.value().startsWith(u'#'))
                        nodes[std::size_t(index)].uses = a.value().mid(1).toString();
            writer.writeStartElement(reader.namespaceUri().toString(), name.toString());
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            writer.writeAttributes(kept);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!dropping)
                writer.writeEndElement();
            else if (dropping == int(stack.size()))
                dropping = 0;
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!dropping && !stack.empty()) {
                if (hasOutsideUrl(reader.text().toString()))
                    return refuse(RefusalReason::SvgOutsideStyles);
                writer.writeCharacters(reader.text().toString());
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return refuse(RefusalReason::SvgNotXml, reader.lineNumber(), reader.errorString());
    if (!rootSeen)
        return refuse(RefusalReason::UnreadableFormat);
    writer.writeEndDocument();

    // What one element costs to draw with every <use> expanded; a <use> that
    // reaches itself is refused.
    std::vector<qint64> cost(nodes.size(), -1);
    std::vector<char> open(nodes.size(), 0);
    bool cycle = false, tooDeep = false;
    int depth = 0;
    std::function<qint64(int)> drawn = [&](int i) -> qint64 {
        if (cost[std::size_t(i)] >= 0)
            return cost[std::size_t(i)];
        if (open[std::size_t(i)]) {
            cycle = true;
            return 0;
        }
        // Each <use> may add a level of nesting; the stack stays bounded.
        if (++depth > 4 * kMaxSvgDepth) {
            tooDeep = true;
            --depth;
            return kMaxSvgDrawnElements + 1;
        }
        open[std::size_t(i)] = 1;
        qint64 total = 1;
        for (int c : nodes[std::size_t(i)].children)
            total = std::min(total + drawn(c), kMaxSvgDrawnElements + 1);
        if (const QString &u = nodes[std::size_t(i)].uses; !u.isEmpty())
            if (const auto it = ids.constFind(u); it != ids.constEnd())
                total = std::min(total + drawn(*it), kMaxSvgDrawnElements + 1);
        open[std::size_t(i)] = 0;
        --depth;
        return cost[std::size_t(i)] = total;
    };
    const qint64 total = nodes.empty() ? 0 : drawn(0);
    if (tooDeep)
        return refuse(RefusalReason::SvgUseTooDeep, 4 * kMaxSvgDepth);
    if (total > kMaxSvgDrawnElements)
        return refuse(RefusalReason::SvgMultiplies, kMaxSvgDrawnElements);
    if (cycle)
        return refuse(RefusalReason::SvgUseCycle);

    document.content = cleaned;
    document.renderer = std::make_shared<QSvgRenderer>(document.content);
    if (!document.renderer->isValid())
        return refuse(RefusalReason::SvgUnreadable);
    // The renderer's view box: the file's viewBox, or its width and height
    // in whatever units they are given.
    document.size = document.renderer->viewBoxF().size();
    const double w = document.size.width(), h = document.size.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || w / h > 1e6 ||
        h / w > 1e6)
        return refuse(RefusalReason::SvgBadSize);
    return document;
}

QImage renderSvg(const SvgDocument &document, const QRectF &window, const QRect &target,
                 QSize canvas)
{
    if (!document.renderer || window.isEmpty() || canvas.isEmpty())
        return QImage();
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double sx = target.width() / window.width(), sy = target.height() / window.height();
    const QRectF bounds(target.x() - window.x() * sx, target.y() - window.y() * sy,
                        document.size.width() * sx, document.size.height() * sy);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipRect(target);
    document.renderer->render(&painter, bounds);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
