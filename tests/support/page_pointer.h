#pragma once

// Pointer input as the window system gives it: into the top-level window at the point, which
// hands it to the widget there (a right press also brings the context-menu event). QTest's own
// move for a widget goes through the system cursor instead, and is lost whenever the cursor
// already stands on that point, as it does after an earlier click there.

#include "tests/support/engine_helpers.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

// Moves the pointer onto pos in widget.
inline void pointerMove(QWidget *widget, const QPoint &pos)
{
    QWidget *window = widget->window();
    QTest::mouseMove(window->windowHandle(), widget->mapTo(window, pos));
}

// What a user does: the pointer comes onto pos, then the button is pressed and let go there.
inline void pointerClick(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    pointerMove(widget, pos);
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget->mapTo(window, pos));
}

// The widget of an engine's view that takes its pointer input, once it can: shown in an exposed
// window. A Chromium view has its page's render widget only once it shows a page; input sent
// before reaches the bare view, which drops it. Null when none was ready within 15 s.
inline QWidget *pageInput(QWidget *engineView)
{
    const auto ready = [engineView]() -> QWidget * {
        QWidget *target = inputWidget(engineView);
        const QWindow *window = target ? target->window()->windowHandle() : nullptr;
        return window && window->isExposed() && target->isVisible() ? target : nullptr;
    };
    QWidget *target = nullptr;
    return QTest::qWaitFor([&] { return (target = ready()) != nullptr; }, 15000) ? target : nullptr;
}

// The same for a point in an engine's page, once the page can take it.
inline bool pagePointerMove(QWidget *engineView, const QPoint &pos)
{
    QWidget *target = pageInput(engineView);
    if (target)
        pointerMove(target, pos);
    return target;
}

inline bool pageClick(QWidget *engineView, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *target = pageInput(engineView);
    if (target)
        pointerClick(target, pos, button);
    return target;
}
