/*
 * Composes the screen off-screen as one image: the picture first, then both text lines in equal
 * boxes stacked below it.
 */
#include "screen_render.h"

#include "device_qimage.h"
#include "protocol.h"

#include <QFont>
#include <QPainter>
#include <QStringList>

namespace {

void drawLine(QPainter *painter, int top, const std::string &text)
{
    const QRect box(0, top, protocol::kImageWidth, kScreenLineHeight);
    painter->drawText(box, Qt::AlignCenter, QString::fromStdString(text));
}

} // namespace

QImage renderScreen(const std::vector<std::uint8_t> &transfer, const std::string &line1,
                    const std::string &line2)
{
    // The margin counts twice, above and below the text: 134 + 12 + 44 = 190 rows.
    const int height = protocol::kImageHeight + 2 * kScreenTextTop + 2 * kScreenLineHeight;
    QImage screen(protocol::kImageWidth, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    screen.fill(Qt::black);

    QPainter painter(&screen);
    painter.drawImage(0, 0, deviceQImage(transfer));
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    // Pixels, not points, so the text fits its 22-pixel box at any display resolution.
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int top = protocol::kImageHeight + kScreenTextTop;
    drawLine(&painter, top, line1);
    drawLine(&painter, top + kScreenLineHeight, line2);
    return screen;
}
