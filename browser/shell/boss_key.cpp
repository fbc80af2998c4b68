#include "browser/shell/boss_key.h"

#include "common/qrn_function.h"

#include <QCoreApplication>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace
{

// Lock keys must not stop the hot key from firing, so each grab is repeated with them.
const unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

bool g_grabFailed = false;
int recordGrabError(Display *, XErrorEvent *)
{
    g_grabFailed = true;
    return 0;
}

} // namespace

unsigned long VirtualKeyToKeysym(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0D: return XK_Return;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0xBA: return XK_semicolon;
    case 0xBB: return XK_equal;
    case 0xBC: return XK_comma;
    case 0xBD: return XK_minus;
    case 0xBE: return XK_period;
    case 0xBF: return XK_slash;
    case 0xC0: return XK_grave;
    default: return 0;
    }
}

TBossKey::TBossKey()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TBossKey::~TBossKey()
{
    Unregister();
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TBossKey::Register(quint16 shortcut)
{
    Unregister();
    if (!QX11Info::isPlatformX11())
        return false;
    Display *display = QX11Info::display();
    const unsigned long keysym = VirtualKeyToKeysym(shortcut & 0xFF);
    const unsigned keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (keycode == 0)
        return false;
    const unsigned modifiers = ShortCutToHotKeyModifiers(shortcut);

    XSync(display, False);
    g_grabFailed = false;
    const auto previous = XSetErrorHandler(recordGrabError);
    const Window root = QX11Info::appRootWindow();
    for (unsigned lock : kLockMasks)
        XGrabKey(display, static_cast<int>(keycode), modifiers | lock, root, True, GrabModeAsync,
                 GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (g_grabFailed) {
        for (unsigned lock : kLockMasks)
            XUngrabKey(display, static_cast<int>(keycode), modifiers | lock, root);
        XSync(display, False);
        return false;
    }
    m_keycode = keycode;
    m_modifiers = modifiers;
    return true;
}

void TBossKey::Unregister()
{
    if (m_keycode == 0 || !QX11Info::isPlatformX11())
        return;
    Display *display = QX11Info::display();
    for (unsigned lock : kLockMasks)
        XUngrabKey(display, static_cast<int>(m_keycode), m_modifiers | lock, QX11Info::appRootWindow());
    XSync(display, False);
    m_keycode = 0;
    m_modifiers = 0;
}

bool TBossKey::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    const unsigned relevant = key->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (key->detail != m_keycode || relevant != m_modifiers)
        return false;
    emit Pressed();
    return true;
}
