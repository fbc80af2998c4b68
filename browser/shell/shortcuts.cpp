/*
 * Runs the key table's actions for one window through a single application-wide event filter. A
 * key event must first pass three checks: it was delivered by the window system, it is not a
 * repeat delivery to a parent, and its press and release pairing holds. It is then looked up by
 * key, exact modifiers and phase; a match queues its action and may use up the event. KeyFromPage
 * sends keys from another process through the same lookup, without the pairing and without using
 * anything up. The enabled callback is asked again on each key.
 */
#include "browser/shell/shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace
{
bool IsModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}
} // namespace

// The filter is installed on the application, so it sees key events of every window; those of
// other windows still go through the press bookkeeping below.
TShortcuts::TShortcuts(QWidget &window, std::function<bool()> enabled)
    : m_window(window), m_enabled(std::move(enabled))
{
    qApp->installEventFilter(this);
}

TShortcuts::~TShortcuts()
{
    qApp->removeEventFilter(this);
}

void TShortcuts::Add(int key, Qt::KeyboardModifiers modifiers, TPhase phase, std::function<void()> action,
                     bool usesUpKey)
{
    const bool withCtrlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    m_shortcuts.append({key, modifiers, phase, usesUpKey || withCtrlOrAlt, std::move(action)});
}

// A key ignored by its widget travels on to the parents as the same event object.
bool TShortcuts::IsPassedOn(QWidget *receiver, const QKeyEvent *event)
{
    // A passed-on key is the same event object with the same type, now reaching an ancestor of the
    // widget that last got it. Such repeat deliveries are ignored, so one key acts once. The three
    // fields are overwritten on every call, whatever the result.
    const bool passedOn = event == m_lastEvent && event->type() == m_lastType && m_lastReceiver &&
                          receiver != m_lastReceiver && receiver->isAncestorOf(m_lastReceiver);
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastReceiver = receiver;
    return passedOn;
}

const TShortcuts::TShortcut *TShortcuts::Find(const QKeyEvent *event, TPhase phase) const
{
    // Keypad and other modifier bits are masked away, so keypad keys match like main keys. The
    // rest must match exactly: Ctrl+Shift+T never hits a Ctrl+T entry.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    for (const TShortcut &shortcut : m_shortcuts) {
        if (shortcut.Key == event->key() && shortcut.Modifiers == modifiers && shortcut.Phase == phase)
            return &shortcut;
    }
    return nullptr;
}

bool TShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // Only the window system's own delivery counts; a page engine's copy of a key it did not
    // use is not the user pressing it again.
    if (!widget || !event->spontaneous() || IsPassedOn(widget, key))
        return false;
    QWidget *window = widget->window();
    if (!key->isAutoRepeat()) {
        if (type == QEvent::KeyPress) {
            // Each press that is not an auto-repeat records the window it went to, replacing an
            // earlier entry for the same key.
            m_pressedIn.insert(key->key(), window);
        } else if (m_pressedIn.contains(key->key())) {
            const QPointer<QWidget> pressedIn = m_pressedIn.take(key->key());
            // A release in this window of a key whose press went elsewhere is used up and triggers
            // nothing. Modifier releases still go on, so widgets keep track of Ctrl and Shift.
            if (window == &m_window && pressedIn != &m_window && !IsModifierKey(key->key()))
                return true;
        }
    }
    // Auto-repeat releases never trigger, but auto-repeat presses do, so holding Ctrl+Tab keeps
    // switching tabs.
    if (window != &m_window || (type == QEvent::KeyRelease && key->isAutoRepeat()) || !m_enabled())
        return false;
    const TPhase phase = type == QEvent::KeyPress ? OnPress : OnRelease;
    if (const TShortcut *shortcut = Find(key, phase)) {
        QMetaObject::invokeMethod(this, shortcut->Action, Qt::QueuedConnection);
        return shortcut->UsesUpKey;
    }
    // The other half of a key that a shortcut uses up.
    const TShortcut *other = Find(key, phase == OnPress ? OnRelease : OnPress);
    return other && other->UsesUpKey;
}

void TShortcuts::KeyFromPage(const QKeyEvent &key)
{
    // Page keys skip the passed-on, pairing and window checks and use nothing up, because the page
    // has already had the key.
    if ((key.type() == QEvent::KeyRelease && key.isAutoRepeat()) || !m_enabled())
        return;
    if (const TShortcut *shortcut = Find(&key, key.type() == QEvent::KeyPress ? OnPress : OnRelease))
        QMetaObject::invokeMethod(this, shortcut->Action, Qt::QueuedConnection);
}
