/*
 * Draws the setup pictures with QPainter at run time: a shaded globe, a background that places the
 * globe under a title, a check box in both states, and eight frames of a ring of fading dots. Each
 * function creates and returns its own pixmap, and the two shared colours keep the pictures
 * matching.
 */
#include "setup/setup_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace
{
const QColor Blue(0x1E, 0x88, 0xE5);
const QColor Green(0x2E, 0xA0, 0x43);
} // namespace

QPixmap ProductPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The globe is inset 5% on each side; for size 96 it spans 4.8 to 91.2.
    const QRectF globe(size * 0.05, size * 0.05, size * 0.9, size * 0.9);
    // The gradient's centre is shifted up and left by 15% of the size, so the light part sits at
    // the upper left.
    QRadialGradient shade(globe.center() - QPointF(size * 0.15, size * 0.15), size * 0.6);
    shade.setColorAt(0, Blue.lighter(150));
    shade.setColorAt(1, Blue.darker(120));
    painter.setBrush(shade);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(globe);
    // The line width scales with the picture but is at least 1 px; 96 gives 2.4.
    painter.setPen(QPen(QColor(255, 255, 255, 170), qMax(1.0, size / 40.0)));
    painter.setBrush(Qt::NoBrush);
    // The same circle narrowed by a quarter of the size on each side gives an inner upright
    // ellipse.
    painter.drawEllipse(globe.adjusted(size * 0.25, 0, -size * 0.25, 0));
    painter.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    return picture;
}

QPixmap SetupBackground(const QSize &size)
{
    QPixmap background(size);
    background.fill(Qt::white);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, size.height() * 0.5);
    band.setColorAt(0, Blue.lighter(170));
    band.setColorAt(1, Qt::white);
    // Only the top half gets the blue-to-white fade; the lower half stays white.
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 2), band);
    const int pictureSize = 96;
    // The 96 px picture is centred horizontally at y 40 and ends at 136, just above the title box
    // that starts at 145.
    painter.drawPixmap((size.width() - pictureSize) / 2, 40, ProductPicture(pictureSize));
    QFont title(QStringLiteral("SimSun"));
    title.setPixelSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Blue.darker(130));
    painter.drawText(QRect(0, 145, size.width(), 40), Qt::AlignCenter, QStringLiteral("Lumetta"));
    return background;
}

QPixmap CheckMarkPicture(bool checked)
{
    QPixmap mark(17, 17);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(checked ? Green : QColor(0xA0, 0xA0, 0xA0), 1));
    painter.setBrush(checked ? Green : Qt::white);
    // A 14 px box offset by 1.5 puts the 1 px outline on pixel centres inside the 17 px picture.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 14, 14), 2, 2);
    if (checked) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QVector<QPointF>{{4.5, 8.5}, {7.5, 11.5}, {12.5, 5.5}});
    }
    return mark;
}

QVector<QPixmap> LoadingFrames()
{
    QVector<QPixmap> frames;
    constexpr int count = 8;
    for (int frame = 0; frame < count; ++frame) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(8, 8);
        for (int dot = 0; dot < count; ++dot) {
            // How many steps a dot trails the current frame. The dot at the frame's own index has
            // age 0 and is opaque, and alpha drops by 28 per step down to 59 at age 7. Example:
            // frame 2, dot 5 gives (2-5+8)%8 = 5, so alpha is 115.
            const int age = (frame - dot + count) % count;
            painter.setBrush(QColor(Blue.red(), Blue.green(), Blue.blue(), 255 - age * 28));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(0, -5.5), 1.8, 1.8);
            // Turning 45 degrees after each dot spreads the eight dots evenly round the centre at
            // radius 5.5.
            painter.rotate(360.0 / count);
        }
        frames.append(picture);
    }
    return frames;
}
