/*
 * Draws every picture of the download window into transparent pixmaps when the object is built.
 * The 32-pixel file-type sheets come first, then the 16-pixel shields and link marks, then the
 * 20-pixel round buttons. The order of the appends in the constructor is the index scheme:
 * Image(index) only works because each picture lands at the position its enum value names. Nothing
 * is loaded from disk.
 */
#include "browser/downloads/download_images.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

constexpr int FileSize = 32;
constexpr int MarkSize = 16;
constexpr int ButtonSize = 20;

// A new QPixmap's contents are undefined, so it is filled with transparency before any painting;
// otherwise the corners around the shapes would show garbage.
QPixmap Blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A sheet with a folded corner and a coloured band naming the type.
QPixmap FileTypeImage(const QColor &colour, const QString &label)
{
    QPixmap pixmap = Blank(FileSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // Coordinates end in .5 so the 1-pixel antialiased outline falls on whole pixels instead of
    // blurring across two.
    sheet.moveTo(5.5, 1.5);
    sheet.lineTo(20.5, 1.5);
    sheet.lineTo(27.5, 8.5);
    sheet.lineTo(27.5, 30.5);
    sheet.lineTo(5.5, 30.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xad), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // These two lines draw the fold. The path itself cuts the corner diagonally from (20.5, 1.5)
    // to (27.5, 8.5).
    p.drawLine(QPointF(20.5, 1.5), QPointF(20.5, 8.5));
    p.drawLine(QPointF(20.5, 8.5), QPointF(27.5, 8.5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The band is 24 pixels wide from x = 2, so it sticks out to the left of the sheet, which
    // starts at 5.5.
    p.drawRoundedRect(QRectF(2, 16, 24, 11), 2, 2);
    QFont font = p.font();
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 16, 24, 11), Qt::AlignCenter, label);
    return pixmap;
}

QPixmap ShieldImage(const QColor &colour, bool tick)
{
    QPixmap pixmap = Blank(MarkSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(8, 1);
    shield.lineTo(14, 3);
    // The two cubic curves meet at the point (8, 15), forming the shield's bottom tip.
    shield.cubicTo(14, 10, 11, 13, 8, 15);
    shield.cubicTo(5, 13, 2, 10, 2, 3);
    shield.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // tick draws a check mark; otherwise a vertical stroke and a dot are drawn in the same white
    // pen.
    if (tick) {
        p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.3, 10.3), QPointF(11, 5.8)}));
    } else {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 8.5));
        p.drawPoint(QPointF(8, 11));
    }
    return pixmap;
}

QPixmap OpenFileImage()
{
    QPixmap pixmap = Blank(MarkSize);
    // No antialiasing is used here: the integer rectangle and lines stay sharp at 16 pixels.
    QPainter p(&pixmap);
    p.setPen(QColor(0x3c, 0x78, 0xd8));
    p.setBrush(QColor(0xea, 0xf2, 0xfd));
    p.drawRect(3, 1, 10, 14);
    p.drawLine(5, 5, 11, 5);
    p.drawLine(5, 8, 11, 8);
    p.drawLine(5, 11, 9, 11);
    return pixmap;
}

QPixmap FolderImage()
{
    QPixmap pixmap = Blank(MarkSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xc8, 0x8a, 0x12));
    p.setBrush(QColor(0xf6, 0xc3, 0x4a));
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6.5, 3.5);
    folder.lineTo(8, 5.5);
    folder.lineTo(14.5, 5.5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
    return pixmap;
}

// A round button with a white sign: play, pause or cross.
QPixmap ButtonImage(const QColor &colour, int sign)
{
    QPixmap pixmap = Blank(ButtonSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setBrush(Qt::white);
    // Any sign other than Continue and Pause, not only Delete, gets the cross.
    switch (sign) {
    case TDownloadImages::Continue:
        p.drawPolygon(QPolygonF({QPointF(8, 5.5), QPointF(14.5, 10), QPointF(8, 14.5)}));
        break;
    case TDownloadImages::Pause:
        p.drawRect(QRectF(6.5, 6, 2.5, 8));
        p.drawRect(QRectF(11, 6, 2.5, 8));
        break;
    default:
        // The cross needs a pen, because the earlier shapes are filled with the pen turned off.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(13, 13));
        p.drawLine(QPointF(13, 7), QPointF(7, 13));
        break;
    }
    return pixmap;
}

} // namespace

TDownloadImages::TDownloadImages()
{
    // The 12 entries must stay in FileTypeIconIndex's order so that entry i becomes Image(i).
    // Adding one would shift Safe and every later index away from the enum. The first entry has an
    // empty label, so its band carries no text.
    const struct {
        QRgb colour;
        const char *label;
    } types[] = {
        {0x8a9099, ""},    {0x8e44ad, "VID"}, {0x2b5797, "DOC"}, {0x34495e, "EXE"},
        {0xe67e22, "MP3"}, {0xc0392b, "PDF"}, {0x16a085, "IMG"}, {0xd35400, "PPT"},
        {0x7f5a2b, "RAR"}, {0x607d8b, "TXT"}, {0x1e7145, "XLS"}, {0x6d4c9f, "ZIP"},
    };
    for (const auto &type : types)
        m_images.append(FileTypeImage(QColor(type.colour), QString::fromLatin1(type.label)));
    // The appends from here on must follow the enum's order, Safe = 12 through Delete = 18.
    m_images.append(ShieldImage(QColor(0x2e, 0xa0, 0x43), true));
    m_images.append(ShieldImage(QColor(0xd9, 0x3a, 0x2b), false));
    m_images.append(OpenFileImage());
    m_images.append(FolderImage());
    m_images.append(ButtonImage(QColor(0x2e, 0xa0, 0x43), Continue));
    m_images.append(ButtonImage(QColor(0x3c, 0x78, 0xd8), Pause));
    m_images.append(ButtonImage(QColor(0xb0, 0xb6, 0xbe), Delete));
}
