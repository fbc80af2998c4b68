/*
 * Works out where a tool window opens: its top-left corner starts left of the button and 25 pixels
 * below the button's top, then is clamped into the available area of the button's screen.
 */
#include "browser/tools/tool_window_place.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint PlaceBesideButton(const QWidget *button, const QSize &size)
{
    const QPoint p = button->mapToGlobal(QPoint(0, 0));
    QRect place(QPoint(p.x() - button->width() - size.width(), p.y() + 25), size);
    if (const QScreen *screen = button->screen()) {
        const QRect room = screen->availableGeometry();
        // Each axis is clamped so the window ends by room.right() + 1; e.g. room 0..1919, width
        // 400 and left 1700 give left 1520.
        place.moveLeft(std::max(room.left(), std::min(place.left(), room.right() + 1 - place.width())));
        place.moveTop(std::max(room.top(), std::min(place.top(), room.bottom() + 1 - place.height())));
    }
    return place.topLeft();
}
