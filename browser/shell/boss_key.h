#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// A system-wide hot key grabbed on the X11 root window. The combination is the classic
// 16-bit shortcut value: low byte the virtual-key code, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
// Every window of the user is a process of its own and only one of them can grab the key: the
// one that holds it names the key in a property of the root window, and whether the windows
// are hidden in another, which every window watches. When the holder lets the key go, a
// waiting window takes it over (also when it becomes active after the holder ended).
class TBossKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    TBossKey();
    ~TBossKey() override;

    // Grabs the combination, replacing any earlier one. True also when another window of the
    // browser holds it. False when it cannot be had (not on X11, an unknown key, or another
    // program holds it).
    bool Register(quint16 shortcut);
    void Unregister();
    // Hides (true) or shows every window of the browser: HiddenChanged follows in each.
    void SetAllHidden(bool hidden);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    // The key was pressed (in the window that holds it).
    void Pressed();
    // A window asked every window to hide or show.
    void HiddenChanged(bool hidden);

private:
    bool Grab();
    void TakeOverIfFree();

    quint16 m_shortcut = 0; // registered, held here or by another window
    bool m_waiting = false; // another window holds it
    unsigned m_keycode = 0; // set while held here
    unsigned m_modifiers = 0;
    unsigned m_keyAtom = 0;    // the root property naming the key that a window holds
    unsigned m_hiddenAtom = 0; // the root property telling whether the windows are hidden
};

// The X11 key symbol of a virtual-key code (letters, digits, F1..F24 and the common
// named keys); 0 when there is none.
unsigned long VirtualKeyToKeysym(int virtualKey);
