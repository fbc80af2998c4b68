/*
 * Hands one X11 hot key between the browser's processes and passes "hide/show all" between them,
 * both through properties on the root window. Register calls Grab, which grabs the key on the root
 * window four times (once per lock-key state) and writes the shortcut into the key property. If
 * the grab fails but that property already names the same shortcut, the window waits instead.
 * nativeEventFilter sees the root's property changes, because WatchRootProperties asks for them. A
 * deleted key property makes a waiting window try Grab again, and a new hidden value emits
 * HiddenChanged. A press of the grabbed key emits Pressed.
 */
#include "browser/shell/boss_key.h"

#include "common/qrn_function.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace
{

// Lock keys must not stop the hot key from firing, so each grab is repeated with them.
const unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Root window properties shared by every window of the browser on the display.
const char kKeyProperty[] = "_LUMETTA_BOSS_KEY";
const char kHiddenProperty[] = "_LUMETTA_BOSS_HIDDEN";

// Asks the server for the atom, creating it if absent (only_if_exists is 0); gives XCB_ATOM_NONE
// when no reply comes back.
xcb_atom_t InternAtom(const char *name)
{
    xcb_connection_t *connection = QX11Info::connection();
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The root window's 32-bit number property, -1 when it is missing or of another shape.
qint64 ReadNumber(xcb_atom_t atom)
{
    xcb_connection_t *connection = QX11Info::connection();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, QX11Info::appRootWindow(), atom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    // -1 keeps "absent or malformed" apart from a stored 0; one 32-bit item is 4 bytes, so
    // anything longer or of another format is rejected.
    qint64 value = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

void WriteNumber(xcb_atom_t atom, quint32 value)
{
    // Replaces the value with a single 32-bit CARDINAL; the flush sends it now, so other processes
    // get their PropertyNotify without waiting for this client's next request.
    xcb_change_property(QX11Info::connection(), XCB_PROP_MODE_REPLACE, QX11Info::appRootWindow(), atom,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(QX11Info::connection());
}

// The root window's property changes reach this process too (added to what Qt asks for).
void WatchRootProperties()
{
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    // Keeps the mask this client already set on the root (Qt's own events) and adds
    // PROPERTY_CHANGE; writing that bit alone would drop what Qt had asked for.
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

bool g_grabFailed = false;
// Installed only around the grab; it just records that some request failed, and its return value
// is ignored by Xlib.
int recordGrabError(Display *, XErrorEvent *)
{
    g_grabFailed = true;
    return 0;
}

} // namespace

// Letters map to lowercase keysyms because the keycode, not the case, is grabbed. For example 'K'
// (0x4B) gives XK_a + 10 = XK_k, and 0x72 gives XK_F1 + 2 = XK_F3.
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
    if (!QX11Info::isPlatformX11())
        return;
    m_keyAtom = InternAtom(kKeyProperty);
    m_hiddenAtom = InternAtom(kHiddenProperty);
    WatchRootProperties();
    // A holder that ended without a word (killed) let the key go: the next active window takes it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            TakeOverIfFree();
    });
}

TBossKey::~TBossKey()
{
    Unregister();
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TBossKey::Register(quint16 shortcut)
{
    // Releases any earlier grab first, which also deletes the key property so waiting windows can
    // take the old key.
    Unregister();
    if (!QX11Info::isPlatformX11())
        return false;
    m_shortcut = shortcut;
    if (Grab())
        return true;
    // Held by another window of the browser: it tells when to hide.
    m_waiting = ReadNumber(m_keyAtom) == shortcut;
    if (!m_waiting)
        m_shortcut = 0;
    return m_waiting;
}

// Grabs m_shortcut here and names it for the other windows.
bool TBossKey::Grab()
{
    Display *display = QX11Info::display();
    // Only the low byte chooses the key; an unmapped code or a keysym absent from the keyboard
    // gives keycode 0 and no grab.
    const unsigned long keysym = VirtualKeyToKeysym(m_shortcut & 0xFF);
    const unsigned keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (keycode == 0)
        return false;
    const unsigned modifiers = ShortCutToHotKeyModifiers(m_shortcut);

    // The first XSync flushes earlier requests, so their errors are not blamed on this grab. The
    // second makes the server answer the grabs while recordGrabError is installed.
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
        // Some of the four grabs may have succeeded before one failed, so all four are undone.
        for (unsigned lock : kLockMasks)
            XUngrabKey(display, static_cast<int>(keycode), modifiers | lock, root);
        XSync(display, False);
        return false;
    }
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_waiting = false;
    // Announced only after every grab succeeded, so a waiting window never sees a shortcut that
    // nobody holds.
    WriteNumber(m_keyAtom, m_shortcut);
    return true;
}

void TBossKey::TakeOverIfFree()
{
    // A failed Grab leaves m_waiting true, so the window keeps waiting for the next delete or
    // activation.
    if (m_waiting)
        Grab();
}

void TBossKey::Unregister()
{
    if (!QX11Info::isPlatformX11())
        return;
    // Only the holder has a keycode; a waiting window leaves the holder's grab and property alone.
    if (m_keycode != 0) {
        Display *display = QX11Info::display();
        for (unsigned lock : kLockMasks)
            XUngrabKey(display, static_cast<int>(m_keycode), m_modifiers | lock, QX11Info::appRootWindow());
        XSync(display, False);
        // The waiting windows take it over.
        xcb_delete_property(QX11Info::connection(), QX11Info::appRootWindow(), m_keyAtom);
        xcb_flush(QX11Info::connection());
    }
    m_shortcut = 0;
    m_waiting = false;
    m_keycode = 0;
    m_modifiers = 0;
}

void TBossKey::SetAllHidden(bool hidden)
{
    // Without X11 there is no shared property, so only this window hears the change.
    if (QX11Info::isPlatformX11())
        WriteNumber(m_hiddenAtom, hidden ? 1 : 0);
    else
        emit HiddenChanged(hidden);
}

bool TBossKey::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // Masking 0x80 drops the "sent by another client" flag before comparing the event type.
    if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
        const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (change->window != QX11Info::appRootWindow())
            return false;
        // Every write raises NEW_VALUE, even an unchanged one, so each SetAllHidden reaches every
        // window; a value other than 0 or 1 is ignored.
        if (change->atom == m_hiddenAtom && change->state == XCB_PROPERTY_NEW_VALUE) {
            const qint64 hidden = ReadNumber(m_hiddenAtom);
            if (hidden == 0 || hidden == 1)
                emit HiddenChanged(hidden == 1);
        } else if (change->atom == m_keyAtom && change->state == XCB_PROPERTY_DELETE) {
            TakeOverIfFree();
        }
        return false; // Qt may want it too
    }
    if (m_keycode == 0 || (event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Lock bits such as CapsLock and NumLock are dropped, matching the four grabs, so a press with
    // either lock on still counts.
    const unsigned relevant = key->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (key->detail != m_keycode || relevant != m_modifiers)
        return false;
    emit Pressed();
    // Returning true swallows the press so Qt does not pass it on to a widget.
    return true;
}
