/*
 * Draws each TIcon as vector shapes with QPainter into a transparent square pixmap and keeps every
 * result in a process-wide cache keyed by icon and ink colour. IconPixmap checks the cache first.
 * On a miss it takes the side length from naturalSize, and paint draws the picture in coordinates
 * that are fractions of that side, so each shape scales with its size. paint first sets a
 * round-capped pen in the ink. Several icons then replace the ink with fixed colours of their own,
 * so for them the ink argument has no visible effect.
 */
#include "browser/shell/icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace
{

// Side length in pixels: 48 for the logo, 24 for the window and toolbar buttons, 20 for the
// new-tab plus, and 16 for every other icon. paint uses this value to pick the pen width, so it
// affects line weight as well as size.
int naturalSize(TIcon icon)
{
    switch (icon) {
    case TIcon::Logo: return 48;
    case TIcon::Skin:
    case TIcon::Minimize:
    case TIcon::Maximize:
    case TIcon::Restore:
    case TIcon::Close:
    case TIcon::Back:
    case TIcon::Forward:
    case TIcon::Refresh:
    case TIcon::Stop:
    case TIcon::Home:
    case TIcon::Menu: return 24;
    case TIcon::NewTab: return 20;
    default: return 16;
    }
}

// An open chevron made of two strokes. The left arrow's apex is at 0.35s, and the right arrow
// mirrors it about the centre (0.62↔0.38, 0.35↔0.65). For s = 24, the left arrow runs from (14.88,
// 6) to (8.4, 12) to (14.88, 18).
void drawArrow(QPainter &p, int s, bool left)
{
    QPainterPath path;
    const qreal m = s / 2.0;
    if (left) {
        path.moveTo(s * 0.62, s * 0.25);
        path.lineTo(s * 0.35, m);
        path.lineTo(s * 0.62, s * 0.75);
    } else {
        path.moveTo(s * 0.38, s * 0.25);
        path.lineTo(s * 0.65, m);
        path.lineTo(s * 0.38, s * 0.75);
    }
    p.drawPath(path);
}

// The pen is 2.2 px wide for sides of 24 or more and 1.6 px below that. The brush is none, so
// shapes are outlines unless a case sets a brush. The switch has no default, so an enum value
// without a case paints an empty transparent pixmap.
void paint(QPainter &p, TIcon icon, int s, const QColor &ink)
{
    QPen pen(ink, s >= 24 ? 2.2 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case TIcon::Logo: {
        QLinearGradient g(0, 0, s, s);
        g.setColorAt(0, QColor(0x2f, 0x9b, 0xff));
        g.setColorAt(1, QColor(0x15, 0x5e, 0xc9));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // The circle is inset 2 px on every side, so at s = 48 it is 44 px across, and the
        // gradient runs from the top-left corner to the bottom-right.
        p.drawEllipse(QRectF(2, 2, s - 4, s - 4));
        p.setPen(QPen(Qt::white, s / 10.0, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. This 300°
        // arc therefore leaves a 60° gap centred on the right, and the point just inside that gap
        // at 0.68s completes the mark.
        p.drawArc(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5), 30 * 16, 300 * 16);
        p.drawPoint(QPointF(s * 0.68, s * 0.5));
        break;
    }
    case TIcon::Back: drawArrow(p, s, true); break;
    case TIcon::Forward: drawArrow(p, s, false); break;
    case TIcon::Refresh: {
        // The arc starts at 60° and spans 280°, which leaves an 80° gap at the upper right. The
        // three-point head is drawn near the arc's start, at about (0.625s, 0.28s).
        p.drawArc(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(s * 0.62, s * 0.18);
        head.lineTo(s * 0.66, s * 0.32);
        head.lineTo(s * 0.52, s * 0.34);
        p.drawPath(head);
        break;
    }
    case TIcon::Stop:
    case TIcon::Close:
    case TIcon::TabClose:
    case TIcon::TabCloseHover: {
        // Only the hover variant fills a red disc and switches to a fixed white 1.6 px pen. Stop,
        // Close and TabClose draw the cross in the ink pen.
        if (icon == TIcon::TabCloseHover) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xe8, 0x4a, 0x3c));
            p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        }
        // The cross spans the middle 36% of the side; at s = 16 it runs from 5.12 to 10.88 px.
        const qreal a = s * 0.32, b = s * 0.68;
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(a, b), QPointF(b, a));
        break;
    }
    case TIcon::Home: {
        QPainterPath roof;
        roof.moveTo(s * 0.2, s * 0.5);
        roof.lineTo(s * 0.5, s * 0.22);
        roof.lineTo(s * 0.8, s * 0.5);
        p.drawPath(roof);
        p.drawRect(QRectF(s * 0.3, s * 0.48, s * 0.4, s * 0.3));
        break;
    }
    // Go is the same right chevron as Forward, but at its 16 px size it gets the thinner 1.6 px
    // pen.
    case TIcon::Go: drawArrow(p, s, false); break;
    case TIcon::KernelChrome: {
        p.setPen(Qt::NoPen);
        const QColor colours[] = {QColor(0xdb, 0x44, 0x37), QColor(0xf4, 0xc2, 0x0d),
                                  QColor(0x0f, 0x9d, 0x58)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colours[i]);
            // The three 120° sectors start at 90°, 210° and 330°. The white disc and then the blue
            // disc are painted over their centre, so this drawing order is what makes the rings.
            p.drawPie(QRectF(1, 1, s - 2, s - 2), (90 + i * 120) * 16, 120 * 16);
        }
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
        p.setBrush(QColor(0x42, 0x85, 0xf4));
        p.drawEllipse(QRectF(s * 0.36, s * 0.36, s * 0.28, s * 0.28));
        break;
    }
    case TIcon::KernelIe: {
        // This case ignores the ink: the pen width is s/8, which is 2 px at the 16 px size.
        p.setPen(QPen(QColor(0x1e, 0x88, 0xe5), s / 8.0));
        p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 20 * 16, 300 * 16);
        p.drawLine(QPointF(s * 0.22, s * 0.5), QPointF(s * 0.78, s * 0.5));
        p.setPen(QPen(QColor(0xf9, 0xa8, 0x25), s / 14.0));
        p.drawArc(QRectF(s * 0.04, s * 0.3, s * 0.92, s * 0.4), 200 * 16, 320 * 16);
        break;
    }
    case TIcon::Lock: {
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 1.5));
        // The shackle is the top half of an ellipse, and the filled body is drawn after it in the
        // same green.
        p.drawArc(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.5), 0, 180 * 16);
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.42, s * 0.56, s * 0.44), 2, 2);
        break;
    }
    case TIcon::Globe:
    case TIcon::PageDefault: {
        p.setPen(QPen(QColor(0x60, 0x7d, 0x8b), 1.2));
        p.drawEllipse(QRectF(1.5, 1.5, s - 3, s - 3));
        // The narrow inner ellipse forms the meridian and the horizontal line forms the equator.
        // Both use a fixed grey 1.2 px pen, whatever the ink.
        p.drawEllipse(QRectF(s * 0.32, 1.5, s * 0.36, s - 3));
        p.drawLine(QPointF(1.5, s / 2.0), QPointF(s - 1.5, s / 2.0));
        break;
    }
    case TIcon::PageLoading: {
        p.setPen(QPen(QColor(0x1e, 0x88, 0xe5), 2, Qt::SolidLine, Qt::RoundCap));
        // This is a single still frame: a 270° arc with a quarter gap, drawn in fixed blue.
        p.drawArc(QRectF(2, 2, s - 4, s - 4), 90 * 16, 270 * 16);
        break;
    }
    case TIcon::Options: {
        p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
        for (int i = 0; i < 8; ++i) {
            // Eight spokes at 45° steps run from radius 0.28s to 0.42s around a ring of radius
            // 0.2s. At s = 16 they span 4.48 to 6.72 px from the centre.
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(s / 2.0 + std::cos(a) * s * 0.28, s / 2.0 + std::sin(a) * s * 0.28),
                       QPointF(s / 2.0 + std::cos(a) * s * 0.42, s / 2.0 + std::sin(a) * s * 0.42));
        }
        break;
    }
    case TIcon::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // The ten vertices alternate between an outer radius of 0.45s and an inner radius of
            // 0.2s, stepping 36° from −90°. Since y grows downward, −90° puts the first point at
            // the top. With no brush the star is an outline.
            const qreal r = (i % 2 ? 0.2 : 0.45) * s;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(s / 2.0 + std::cos(a) * r, s / 2.0 + std::sin(a) * r);
        }
        p.setPen(QPen(QColor(0xf5, 0xa6, 0x23), 1.2));
        p.drawPolygon(star);
        break;
    }
    case TIcon::NewTab: {
        p.drawLine(QPointF(s / 2.0, s * 0.25), QPointF(s / 2.0, s * 0.75));
        p.drawLine(QPointF(s * 0.25, s / 2.0), QPointF(s * 0.75, s / 2.0));
        break;
    }
    case TIcon::Skin: {
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.28, s * 0.56, s * 0.44), 2, 2);
        p.drawLine(QPointF(s * 0.36, s * 0.28), QPointF(s * 0.5, s * 0.4));
        p.drawLine(QPointF(s * 0.64, s * 0.28), QPointF(s * 0.5, s * 0.4));
        break;
    }
    case TIcon::Minimize: p.drawLine(QPointF(s * 0.3, s * 0.62), QPointF(s * 0.7, s * 0.62)); break;
    case TIcon::Maximize: p.drawRect(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4)); break;
    case TIcon::Restore: {
        // The back window's polyline starts on the front square's top edge (0.4s, 0.38s) and ends
        // on its right edge (0.62s, 0.6s). This way the hidden part of the back window is never
        // drawn.
        p.drawRect(QRectF(s * 0.28, s * 0.38, s * 0.34, s * 0.34));
        p.drawPolyline(
            QPolygonF({QPointF(s * 0.4, s * 0.38), QPointF(s * 0.4, s * 0.26), QPointF(s * 0.74, s * 0.26),
                       QPointF(s * 0.74, s * 0.6), QPointF(s * 0.62, s * 0.6)}));
        break;
    }
    case TIcon::Menu:
        for (qreal y : {0.32, 0.5, 0.68})
            p.drawLine(QPointF(s * 0.28, s * y), QPointF(s * 0.72, s * y));
        break;
    case TIcon::Safe:
    case TIcon::Danger: {
        // The shield outline runs from the top point to the right shoulder, curves down to the
        // bottom tip, curves back up to the left shoulder and closes. It is filled with no pen,
        // and then a white check (Safe) or exclamation mark (Danger) is drawn on top.
        const QColor c = icon == TIcon::Safe ? QColor(0x2e, 0x7d, 0x32) : QColor(0xd3, 0x2f, 0x2f);
        QPainterPath shield;
        shield.moveTo(s * 0.5, s * 0.08);
        shield.lineTo(s * 0.86, s * 0.22);
        shield.quadTo(s * 0.84, s * 0.76, s * 0.5, s * 0.94);
        shield.quadTo(s * 0.16, s * 0.76, s * 0.14, s * 0.22);
        shield.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(shield);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        if (icon == TIcon::Safe) {
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.32, s * 0.5), QPointF(s * 0.46, s * 0.64), QPointF(s * 0.7, s * 0.36)}));
        } else {
            p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.6));
            p.drawPoint(QPointF(s * 0.5, s * 0.74));
        }
        break;
    }
    }
}

} // namespace

QColor DefaultIconInk()
{
    return QColor(0x44, 0x4c, 0x56);
}

QPixmap IconPixmap(TIcon icon, const QColor &ink)
{
    // Entries are never removed, so the cache grows by one pixmap for each distinct icon and
    // colour pair requested. The key uses the full RGBA value, so the same colour at a different
    // alpha is a separate entry.
    static QHash<QPair<int, QRgb>, QPixmap> cache;
    const QPair<int, QRgb> key(static_cast<int>(icon), ink.rgba());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const int size = naturalSize(icon);
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined until filled, and the transparent fill is what leaves
    // the corners around each shape clear.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        // Most coordinates are fractional, so antialiasing is what keeps the thin strokes smooth.
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, icon, size, ink);
    }
    cache.insert(key, pixmap);
    return pixmap;
}
