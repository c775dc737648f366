/*
 * Runs the window's own read and quick render with the default settings and encodes the resulting
 * screen as PNG, giving an empty array as soon as a step fails.
 */
#include "quick_preview.h"

#include "preparation.h"

#include <QBuffer>
#include <QImage>

QByteArray quickPreviewPng(const QString &path)
{
    const PrepareSettings start;
    const SourcePreview source = readSourcePreview(path, start.background);
    if (!source.error.isEmpty())
        return {};
    const PreparedView view = quickView(source, start, {});
    if (view.deviceView.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!view.deviceView.save(&buffer, "PNG"))
        return {};
    return png;
}
