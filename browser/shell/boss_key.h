#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// A system-wide hot key grabbed on the X11 root window. The combination is the classic
// 16-bit shortcut value: low byte the virtual-key code, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
class TBossKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    TBossKey();
    ~TBossKey() override;

    // Grabs the combination, replacing any earlier one. False when it cannot be had
    // (not on X11, an unknown key, or another program holds it).
    bool Register(quint16 shortcut);
    void Unregister();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void Pressed();

private:
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
};

// The X11 key symbol of a virtual-key code (letters, digits, F1..F24 and the common
// named keys); 0 when there is none.
unsigned long VirtualKeyToKeysym(int virtualKey);
