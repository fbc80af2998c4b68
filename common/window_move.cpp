#include "common/window_move.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool StartMoveOnLeftPress(QWidget *window, const QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress ||
        static_cast<const QMouseEvent *>(event)->button() != Qt::LeftButton || !window->windowHandle())
        return false;
    return window->windowHandle()->startSystemMove();
}
