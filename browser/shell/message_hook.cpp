/*
 * Installs itself as an application-wide event filter on construction and removes it on
 * destruction, releasing any override cursor it pushed. Only mouse moves, presses and wheel events
 * reach the logic, and only for widgets inside the main form's window, while the hook is active,
 * and on their first delivery. Moves switch the resize cursor at the window borders. A left press
 * hides the history list and skin panel, then starts a system resize or a window drag. Wheel
 * events go to ShortcutWheel, whose result decides whether the event is consumed.
 */
#include "browser/shell/message_hook.h"

#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/skins.h"
#include "browser/shell/window_chrome.h"
#include "browser/store/config.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>

TApplicationMessageHook::TApplicationMessageHook(TFormMain &form) : m_form(form)
{
    qApp->installEventFilter(this);
}

TApplicationMessageHook::~TApplicationMessageHook()
{
    qApp->removeEventFilter(this);
    if (m_borderCursor != Qt::ArrowCursor)
        QApplication::restoreOverrideCursor();
}

bool TApplicationMessageHook::IsActive() const
{
    // Before InitDone the configuration is not read, so the hook is active from the start unless
    // the window is closing.
    return !m_form.Closing && !(m_form.InitDone && m_form.Config().DisableShortcuts);
}

bool TApplicationMessageHook::IsRepeatDelivery(QWidget *receiver, QEvent *event)
{
    const ulong timestamp = static_cast<QInputEvent *>(event)->timestamp();
    // An ignored event is passed on to the parent widget as the same object, with the same
    // timestamp and type. Matching all three, with a receiver that is an ancestor of the last
    // receiver, identifies such a second delivery. The current event is recorded in every case.
    const bool repeat = event == m_lastEvent && timestamp == m_lastTimestamp && event->type() == m_lastType &&
                        m_lastReceiver && receiver != m_lastReceiver &&
                        receiver->isAncestorOf(m_lastReceiver);
    m_lastEvent = event;
    m_lastTimestamp = timestamp;
    m_lastType = event->type();
    m_lastReceiver = receiver;
    return repeat;
}

bool TApplicationMessageHook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != &m_form || !IsActive() || IsRepeatDelivery(widget, event))
        return false;
    if (type == QEvent::Wheel)
        return m_form.ShortcutWheel(widget, *static_cast<QWheelEvent *>(event));
    const QPoint windowPos = m_form.mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPos());
    if (type == QEvent::MouseMove) {
        TrackBorderCursor(windowPos);
        return false;
    }
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    m_form.bsSkinListBoxHistory->hide();
    m_form.bsSkinPanelChangeSkin->hide();
    return StartBorderAction(windowPos);
}

void TApplicationMessageHook::TrackBorderCursor(const QPoint &windowPos)
{
    // A maximised window always gets the arrow cursor; otherwise the border edges under the
    // pointer choose the cursor shape.
    const Qt::CursorShape shape =
        m_form.IsMaximizedState() ? Qt::ArrowCursor : CursorForEdges(BorderEdges(windowPos, m_form.size()));
    if (shape == m_borderCursor)
        return;
    // Qt keeps override cursors on a stack. The old one is popped before a new one is pushed, so
    // at most one is pushed at a time, and m_borderCursor not being the arrow means one is pushed.
    if (m_borderCursor != Qt::ArrowCursor)
        QApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor)
        QApplication::setOverrideCursor(shape);
    m_borderCursor = shape;
}

bool TApplicationMessageHook::StartBorderAction(const QPoint &windowPos)
{
    if (m_form.IsMaximizedState() || !m_form.windowHandle())
        return false;
    const Qt::Edges edges = BorderEdges(windowPos, m_form.size());
    // On a border the press starts a system resize. Otherwise the press is tested against
    // FrameBrowser1's drag strip, in that frame's coordinates.
    if (edges)
        return m_form.windowHandle()->startSystemResize(edges);
    const QPoint framePos = m_form.FrameBrowser1->mapFrom(&m_form, windowPos);
    if (m_form.FrameBrowser1->IsInDragStrip(framePos)) {
        m_form.StartWindowDrag();
        return true;
    }
    return false;
}
