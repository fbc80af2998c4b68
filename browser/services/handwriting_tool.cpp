/*
 * Starts the external handwriting program, then searches the X11 client list every 10 ms to move
 * and size its window once it appears. PlaceTopLevelWindow does one search: it reads the root
 * window's _NET_CLIENT_LIST and compares each client's title with the wanted one. THandwritingTool
 * repeats that search on its timer until it succeeds or the try limit is reached, then stops and
 * deletes itself.
 */
#include "browser/services/handwriting_tool.h"

#include <QProcess>
#include <QTimer>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// With the 10 ms interval, 301 looks span about 3 seconds.
constexpr int kLooks = 301;
constexpr int kLookIntervalMs = 10;

// The property as a list of items of `format` bits; empty when the window has none.
QByteArray WindowProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success ||
        !data)
        return QByteArray();
    // Xlib hands back 32-bit items as longs, so on a 64-bit system each item takes 8 bytes.
    const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
    const QByteArray result(reinterpret_cast<const char *>(data), int(count) * itemSize);
    XFree(data);
    return result;
}
} // namespace

bool PlaceTopLevelWindow(const QString &title, const QRect &place)
{
    // On any platform other than X11, no search is made and false is returned at once.
    if (!QX11Info::isPlatformX11())
        return false;
    Display *display = QX11Info::display();
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const QByteArray windows = WindowProperty(display, QX11Info::appRootWindow(), clientList, XA_WINDOW);
    const auto *ids = reinterpret_cast<const long *>(windows.constData());
    for (int i = 0; i < windows.size() / int(sizeof(long)); ++i) {
        const Window window = Window(ids[i]);
        QByteArray name = WindowProperty(display, window, wmName, utf8);
        if (name.isEmpty())
            name = WindowProperty(display, window, XA_WM_NAME, XA_STRING);
        if (QString::fromUtf8(name) != title)
            continue;
        XMoveResizeWindow(display, window, place.x(), place.y(), unsigned(place.width()),
                          unsigned(place.height()));
        XFlush(display);
        return true;
    }
    return false;
}

THandwritingTool::THandwritingTool(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kLookIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &THandwritingTool::Look);
}

bool THandwritingTool::Start(const QString &toolsFolder, const QRect &place)
{
    // toolsFolder is joined directly to "write", so it has to end with a path separator. It is
    // also used as the working directory.
    if (!QProcess::startDetached(toolsFolder + QStringLiteral("write"), {}, toolsFolder))
        return false;
    m_place = place;
    m_looks = 0;
    m_timer->start();
    return true;
}

void THandwritingTool::Look()
{
    // The search runs before the count rises, so the 301st failed look stops the timer. The object
    // deletes itself whether or not the window was found.
    if (PlaceTopLevelWindow(QStringLiteral("手写输入"), m_place) || ++m_looks >= kLooks) {
        m_timer->stop();
        deleteLater();
    }
}
