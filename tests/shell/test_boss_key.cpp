#include "browser/shell/boss_key.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/modal_watch.h"

#include <QAbstractNativeEventFilter>
#include <QProcess>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr quint32 kAltX = 0x8000 | 'X';

// Another window of the browser as the X server sees it: a process with a connection of its own.
class OtherWindow
{
public:
    OtherWindow() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_keycode = XKeysymToKeycode(QX11Info::display(), XK_x);
    }
    ~OtherWindow() { xcb_disconnect(m_connection); }

    bool grabAltX()
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_1, m_keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return !error;
    }
    void releaseAltX()
    {
        xcb_ungrab_key(m_connection, m_keycode, m_root, XCB_MOD_MASK_1);
        xcb_delete_property(m_connection, m_root, atom("_LUMETTA_BOSS_KEY"));
        xcb_flush(m_connection);
    }
    void set(const char *property, quint32 value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom(property), XCB_ATOM_CARDINAL,
                            32, 1, &value);
        xcb_flush(m_connection);
    }
    qint64 get(const char *property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, atom(property), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        const qint64 value = reply && xcb_get_property_value_length(reply) == 4
                                 ? *static_cast<const quint32 *>(xcb_get_property_value(reply))
                                 : -1;
        free(reply);
        return value;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
};

// Tells when this process has handled every X event that came before now: a change of a root
// window property, made after them, reaches this connection behind them (the window watches the
// root window's properties for the boss key's own).
class EventsHandled : public QAbstractNativeEventFilter
{
public:
    EventsHandled()
    {
        xcb_connection_t *connection = QX11Info::connection();
        const char name[] = "_LUMETTA_TEST_MARK";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        m_mark = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        qApp->installNativeEventFilter(this);
    }
    ~EventsHandled() override { qApp->removeNativeEventFilter(this); }

    bool wait()
    {
        m_seen = false;
        const quint32 value = 1;
        xcb_change_property(QX11Info::connection(), XCB_PROP_MODE_REPLACE, QX11Info::appRootWindow(), m_mark,
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(QX11Info::connection());
        return QTest::qWaitFor([this] { return m_seen; }, 10000);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == m_mark)
            m_seen = true;
        return false;
    }

private:
    xcb_atom_t m_mark = XCB_ATOM_NONE;
    bool m_seen = false;
};
} // namespace

// Runs under a real X server (xvfb-run): the key is grabbed on the root window and pressed
// with xdotool, as a person would.
class TestBossKey : public QObject
{
    Q_OBJECT
private slots:
    void altXHidesAndShowsTheWindow();
    void disabledBossKeyGrabsNothing();
    void windowsOfOtherProcessesAgree();

private:
    static void press(const QString &keys)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }
};

void TestBossKey::altXHidesAndShowsTheWindow()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    QVERIFY(f.form->isVisible());
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(!f.form->isVisible());
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(f.form->isVisible());
    // Another combination does nothing.
    press(QStringLiteral("ctrl+x"));
    QVERIFY(EventsHandled().wait());
    QVERIFY(f.form->isVisible());
    f.form->close();
}

void TestBossKey::disabledBossKeyGrabsNothing()
{
    MainWindowFixture f({{13, QStringLiteral("0")}, {5, QStringLiteral("0")}});
    QVERIFY(f.start());
    press(QStringLiteral("alt+x"));
    QVERIFY(EventsHandled().wait());
    QVERIFY(f.form->isVisible());
    f.form->close();
}

// Another window holds the key: this one hides and shows when that one says so, and takes the
// key over once that one lets it go.
void TestBossKey::windowsOfOtherProcessesAgree()
{
    OtherWindow other;
    QVERIFY(other.grabAltX());
    other.set("_LUMETTA_BOSS_KEY", kAltX);
    MainWindowFixture f({{13, QStringLiteral("0")}});
    MessageBoxes notices;
    QVERIFY(f.start());
    QVERIFY(f.form->isVisible());

    other.set("_LUMETTA_BOSS_HIDDEN", 1);
    QTRY_VERIFY(!f.form->isVisible());
    other.set("_LUMETTA_BOSS_HIDDEN", 0);
    QTRY_VERIFY(f.form->isVisible());

    other.releaseAltX();
    QTRY_COMPARE(other.get("_LUMETTA_BOSS_KEY"), qint64(kAltX));
    QVERIFY(!other.grabAltX());
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(!f.form->isVisible());
    QCOMPARE(other.get("_LUMETTA_BOSS_HIDDEN"), qint64(1));
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(f.form->isVisible());
    f.form->close();
}

QTEST_MAIN(TestBossKey)
#include "test_boss_key.moc"
