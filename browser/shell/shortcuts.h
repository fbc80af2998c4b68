#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QKeyEvent;
class QWidget;

// The keyboard shortcuts of one window, seen for every widget of it before the widget.
// Each key the user presses acts exactly once wherever the focus is: in a field of the window,
// in a compatibility page (whose unused keys travel on to the parent widgets) or in a Chromium
// page (which hands unused keys back later as a copy). A key held with Ctrl or Alt belongs to
// its shortcut alone: neither its press nor its release reaches the focused widget, so Alt+D
// types no "d" into a field. The action runs once the key event has been delivered, so a window
// it opens never runs inside the key's delivery. A key whose press went to another window (a
// dialog that its press closed) does nothing here when released.
class TShortcuts : public QObject
{
public:
    enum TPhase { OnPress, OnRelease };
    struct TShortcut {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TPhase Phase;
        bool UsesUpKey; // the key (press and release) goes no further than the shortcut
        std::function<void()> Action;
    };

    // enabled tells whether shortcuts work at the moment (not while closing, not when switched off).
    TShortcuts(QWidget &window, std::function<bool()> enabled);
    ~TShortcuts() override;

    // A shortcut with Ctrl or Alt always uses up its key.
    void Add(int key, Qt::KeyboardModifiers modifiers, TPhase phase, std::function<void()> action,
             bool usesUpKey = false);
    QVector<TShortcut> &List() { return m_shortcuts; }
    // A key typed in a page of another process that this window shows; that process sends only
    // the keys of this table.
    void KeyFromPage(const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsPassedOn(QWidget *receiver, const QKeyEvent *event);
    // The shortcut of the event's key and modifiers acting in the given phase, or none.
    const TShortcut *Find(const QKeyEvent *event, TPhase phase) const;

    QWidget &m_window;
    std::function<bool()> m_enabled;
    QVector<TShortcut> m_shortcuts;
    QHash<int, QPointer<QWidget>> m_pressedIn; // key -> window its press went to
    const QKeyEvent *m_lastEvent = nullptr;
    int m_lastType = 0;
    QPointer<QWidget> m_lastReceiver;
};
