/*
 * Runs this process's side of the framed channel to the browser. OnReadable reads bytes from the
 * read descriptor into m_frames, and each complete payload goes to Handle. Handle serves
 * session-wide commands itself and passes the rest to HandleView for the TIeView with that id.
 * Send writes whole frames to the write descriptor, and Reply answers a browser request by its
 * serial. Ask sends a question and runs nested event loops until Handle has stored the Answer with
 * the same serial; while any Ask waits, other commands are queued and run after the outermost one
 * returns. A read or write failure, or a broken stream, ends the process through End.
 */
#include "browser/engines/ie/host_session.h"

#include "browser/engines/cookie_jar.h"
#include "browser/engines/ie/ie_network.h"
#include "browser/engines/ie/ie_view.h"
#include "browser/engines/ie/page_rest.h"

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkCookieJar>
#include <QWebFrame>
#include <QWebSettings>
#include <QWindow>

#include <unistd.h>

using namespace IeWire;

namespace
{
// Bytes taken per readiness notice, into a buffer on OnReadable's stack.
constexpr int kReadChunk = 64 * 1024;

// Packs the key with only its Control, Shift, Alt and Meta flags, the form m_shortcuts is keyed
// by, so keypad and other flags never stop a match. For example, Ctrl+T gives Qt::Key_T (0x54) |
// Qt::ControlModifier (0x04000000) = 0x04000054.
quint32 KeyCode(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers used =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return quint32(key) | quint32(used);
}

// A click takes the keyboard to the page: the window manager never gives this window the focus.
class TFocusOnClick : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the whole application, so it sees presses to every object; it only asks for
    // activation and returns false, so each press is still delivered as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                QWindow *window = widget->window()->windowHandle();
                if (window && !window->isActive())
                    window->requestActivate();
            }
        }
        return false;
    }
};
} // namespace

THostSession::THostSession(int readFd, int writeFd, const QString &engineFolder, const QString &cookieFile)
    : m_readable(readFd, QSocketNotifier::Read), m_writeFd(writeFd), m_network(new TIeNetwork(*this, this))
{
    // The engine would open its inspector to the network when this names an address.
    qunsetenv("QTWEBKIT_INSPECTOR_SERVER");
    // The engine keeps page icons only with an icon database.
    if (!engineFolder.isEmpty() && QDir().mkpath(engineFolder))
        QWebSettings::setIconDatabasePath(engineFolder);
    // The jar is given the manager as its parent.
    if (!cookieFile.isEmpty())
        m_network->setCookieJar(new TCookieJar(cookieFile, m_network));
    connect(&m_readable, &QSocketNotifier::activated, this, &THostSession::OnReadable);
    qApp->installEventFilter(new TFocusOnClick(this));
    qApp->installEventFilter(this);
    // Ready goes out only after the reader, the filters and the network are set up.
    Send(TWriter(Ready, 0));
}

THostSession::~THostSession()
{
    // Views that DestroyView removed from the map were already scheduled with deleteLater, so only
    // the ones still listed are deleted here.
    qDeleteAll(m_views);
}

void THostSession::Send(const TWriter &message)
{
    const QByteArray frame = Framed(message.Payload());
    qint64 written = 0;
    // A write may take only part of the frame, so this loops until every byte is out; EINTR
    // retries, and any other failure or a zero count ends the process, because End never returns.
    while (written < frame.size()) {
        const ssize_t count = ::write(m_writeFd, frame.constData() + written, size_t(frame.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            End();
        written += count;
    }
}

QByteArray THostSession::Ask(qint32 view, TQuestion kind, const std::function<void(TWriter &)> &fields)
{
    // Serials start at 1 and grow by one per question, so nested questions never share one.
    const quint32 serial = m_nextSerial++;
    TWriter question(Question, view);
    question << serial << qint32(kind);
    fields(question);
    Send(question);
    ++m_asking;
    // Each round blocks until events arrive instead of spinning; a round can reach Ask again, for
    // a page script asking during another question, which m_asking counts.
    while (!m_answers.contains(serial)) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    --m_asking;
    const QByteArray answer = m_answers.take(serial);
    // Only the outermost return releases deferred commands, and through a queued call, so they run
    // from the main loop after the caller has its answer.
    if (m_asking == 0 && !m_deferred.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The list is taken and cleared before handling, so a command that asks a question
                // of its own defers new payloads into a fresh list rather than into the one being
                // walked.
                const QList<QByteArray> deferred = std::move(m_deferred);
                m_deferred.clear();
                for (const QByteArray &payload : deferred)
                    Handle(payload);
            },
            Qt::QueuedConnection);
    }
    return answer;
}

namespace
{
QString ServerOf(const QUrl &url)
{
    // The port defaults to 443 for https and 80 otherwise, and the host is lower-cased, so an
    // https address without a port and one naming port 443 give the same key, host:443.
    return url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}
} // namespace

bool THostSession::ShowsServer(const QUrl &url) const
{
    return m_shownServers.contains(ServerOf(url));
}

void THostSession::NoteShownServer(const QUrl &url, bool shown)
{
    if (shown)
        m_shownServers.insert(ServerOf(url));
    else
        m_shownServers.remove(ServerOf(url));
}

bool THostSession::IsShortcut(const QKeyEvent &key, bool *usedUp) const
{
    const auto found = m_shortcuts.constFind(KeyCode(key.key(), key.modifiers()));
    if (found == m_shortcuts.cend())
        return false;
    *usedUp = found.value();
    return true;
}

bool THostSession::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys to any window that is not a TIeView pass untouched.
    auto *view = widget ? qobject_cast<TIeView *>(widget->window()) : nullptr;
    auto *key = static_cast<QKeyEvent *>(event);
    bool usedUp = false;
    // Only the window system's delivery, to the widget it is for: a key the page did not use
    // travels on to the parent widgets as the same event.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : widget->window();
    // Events Relay sends are not spontaneous, so relayed keys never reach the browser as
    // shortcuts.
    if (!view || !event->spontaneous() || widget != first || !IsShortcut(*key, &usedUp))
        return false;
    // The browser gets the type, key, modifiers and repeat flag; returning usedUp as true keeps
    // the key from the page, false lets the page have it too.
    Send(TWriter(Key, view->Id()) << qint32(type) << qint32(key->key()) << qint32(key->modifiers())
                                  << key->isAutoRepeat());
    return usedUp;
}

void THostSession::OnReadable()
{
    char buffer[kReadChunk];
    const ssize_t count = ::read(int(m_readable.socket()), buffer, sizeof buffer);
    // EAGAIN means the notice had nothing to read; after EINTR the next notice reads again.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero bytes means the browser closed its end.
    if (count <= 0 || !m_frames.Feed(QByteArray(buffer, int(count))))
        End();
    QByteArray payload;
    while (m_frames.Next(&payload)) {
        const TMessage message = TReader(payload).Message();
        // Inside a question only what cannot disturb the waiting page runs at once.
        if (m_asking > 0 && message != Answer && message != CreateView && message != Resize)
            m_deferred.append(payload);
        else
            Handle(payload);
    }
    // Checked after the loop, so complete frames taken before the break are still handled.
    if (m_frames.Broken())
        End();
}

void THostSession::Reply(quint32 serial, const std::function<void(QDataStream &)> &fields)
{
    // Replies carry view 0, then the serial, then the fields.
    TWriter reply(IeWire::Reply, 0);
    reply << serial;
    fields(reply.Stream());
    Send(reply);
}

void THostSession::Handle(const QByteArray &payload)
{
    TReader message(payload);
    switch (message.Message()) {
    case Start: {
        QVector<quint32> keys;
        QVector<bool> usedUp;
        message >> keys >> usedUp >> m_embedded;
        // Pairs are taken up to the shorter vector; a repeated Start adds or overwrites entries
        // but never removes one.
        for (int i = 0; i < keys.size() && i < usedUp.size(); ++i)
            m_shortcuts.insert(keys[i], usedUp[i]);
        return;
    }
    case CreateView: {
        qint32 width = 0;
        qint32 height = 0;
        message >> width >> height;
        // A CreateView for an id already known is ignored, size included.
        if (!m_views.contains(message.View()))
            m_views.insert(message.View(),
                           new TIeView(*this, message.View(), m_network, QSize(width, height)));
        return;
    }
    case Answer: {
        quint32 serial = 0;
        message >> serial;
        // The stored bytes skip the header and the serial, so Ask returns only the answer's
        // fields.
        m_answers.insert(serial, payload.mid(HeaderSize + SerialSize));
        return;
    }
    case ClearCaches:
        QWebSettings::clearMemoryCaches();
        QWebSettings::clearIconDatabase();
        if (QAbstractNetworkCache *cache = m_network->cache())
            cache->clear();
        return;
    case ClearCookies:
        // A jar that is not a TCookieJar is replaced by a fresh QNetworkCookieJar, which discards
        // every cookie it held.
        if (auto *kept = qobject_cast<TCookieJar *>(m_network->cookieJar()))
            kept->Clear();
        else
            m_network->setCookieJar(new QNetworkCookieJar);
        return;
    default: break;
    }
    // Every other message needs a known view; one for an unknown or destroyed id is dropped.
    if (TIeView *view = m_views.value(message.View()))
        HandleView(message, *view);
}

void THostSession::HandleView(TReader &message, TIeView &view)
{
    TIeWebView *web = view.WebView();
    switch (message.Message()) {
    case DestroyView:
        // Removed from the map first, so later messages for this id are dropped; deleteLater waits
        // until the current event handling, which may be inside the view, is over.
        m_views.remove(view.Id());
        view.hide();
        view.deleteLater();
        return;
    case Load: {
        QString url;
        message >> url;
        view.Load(url);
        return;
    }
    case Back: web->back(); return;
    case Forward: web->forward(); return;
    case Reload: web->reload(); return;
    case Stop: web->stop(); return;
    case Resize: {
        qint32 width = 0;
        qint32 height = 0;
        message >> width >> height;
        view.resize(width, height);
        return;
    }
    case RunScript: {
        quint32 serial = 0;
        QString script;
        message >> serial >> script;
        const QVariant result = view.RunScript(script);
        // Each request with a serial gets one Reply, even when the result is empty.
        Reply(serial, [&](QDataStream &stream) { WriteScriptValue(stream, result); });
        return;
    }
    case Find: {
        quint32 serial = 0;
        QString text;
        bool forward = true;
        bool matchCase = false;
        message >> serial >> text >> forward >> matchCase;
        const bool found = view.FindText(text, forward, matchCase);
        Reply(serial, [&](QDataStream &stream) { stream << found; });
        return;
    }
    case StopFind: view.StopFinding(); return;
    case ShowWindow: {
        bool shown = false;
        message >> shown;
        // A hidden top-level window lets its drawing buffer go: a tab in the background keeps none.
        view.setVisible(shown);
        return;
    }
    case TakeKeys: view.TakeKeys(); return;
    case FocusPage: {
        bool forward = true;
        message >> forward;
        // The window has just taken the focus; it may not have heard yet that it lost it before.
        view.SelectKeys(true);
        web->FocusFirst(forward);
        return;
    }
    case Freeze: {
        bool frozen = false;
        message >> frozen;
        view.Rest()->SetFrozen(frozen);
        return;
    }
    case SaveHistory: {
        quint32 serial = 0;
        message >> serial;
        const QByteArray saved = view.Rest()->SavedHistory();
        Reply(serial, [&](QDataStream &stream) { stream << saved; });
        return;
    }
    case RestoreHistory: {
        QByteArray saved;
        message >> saved;
        view.Rest()->RestoreHistory(saved);
        return;
    }
    case Markup: {
        quint32 serial = 0;
        message >> serial;
        const QString markup = view.IePage()->mainFrame()->toHtml();
        Reply(serial, [&](QDataStream &stream) { stream << markup; });
        return;
    }
    case Picture: {
        quint32 serial = 0;
        qint32 maxSide = 0;
        message >> serial >> maxSide;
        const QImage picture = view.Picture(maxSide);
        Reply(serial, [&](QDataStream &stream) { WriteImage(stream, picture); });
        return;
    }
    case PrintPages: {
        quint32 serial = 0;
        qint32 width = 0;
        qint32 height = 0;
        qint32 cssWidth = 0;
        message >> serial >> width >> height >> cssWidth;
        const int count = view.PreparePrint(QSize(width, height), cssWidth);
        // The count tells the browser which indexes PrintPage can ask for.
        Reply(serial, [&](QDataStream &stream) { stream << qint32(count); });
        return;
    }
    case PrintPage: {
        quint32 serial = 0;
        qint32 index = 0;
        message >> serial >> index;
        const QImage page = view.PrintedPage(index);
        Reply(serial, [&](QDataStream &stream) { WriteImage(stream, page); });
        return;
    }
    case PageAction: {
        qint32 action = 0;
        message >> action;
        // The number is cast straight to QWebPage::WebAction.
        web->triggerPageAction(QWebPage::WebAction(action));
        return;
    }
    case Input: {
        qint32 kind = 0;
        qint32 x = 0;
        qint32 y = 0;
        qint32 code = 0;
        qint32 modifiers = 0;
        QString text;
        message >> kind >> x >> y >> code >> modifiers >> text;
        // The browser gives points in the view window; subtracting the web widget's offset within
        // it makes them the widget's own. For example, a click at (10, 50) with the web view at
        // (0, 30) arrives at (10, 20).
        Relay(web, kind, QPoint(x, y) - web->mapTo(&view, QPoint()), code, Qt::KeyboardModifiers(modifiers),
              text);
        return;
    }
    default: return;
    }
}

// Input the browser relays where it cannot embed the page's window (no window system).
void THostSession::Relay(QWidget *web, qint32 kind, const QPoint &at, int code,
                         Qt::KeyboardModifiers modifiers, const QString &text)
{
    const Qt::MouseButton button = Qt::MouseButton(code);
    switch (kind) {
    case MousePress:
    case MouseRelease:
    case MouseMove: {
        const QEvent::Type type = kind == MousePress     ? QEvent::MouseButtonPress
                                  : kind == MouseRelease ? QEvent::MouseButtonRelease
                                                         : QEvent::MouseMove;
        // Moves carry no button; the held buttons list the button only on a press, so a release
        // reports none held.
        QMouseEvent event(type, at, web->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          kind == MousePress ? Qt::MouseButtons(button) : Qt::NoButton, modifiers);
        QApplication::sendEvent(web, &event);
        return;
    }
    case KeyPress:
    case KeyRelease: {
        QKeyEvent event(kind == KeyPress ? QEvent::KeyPress : QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(web, &event);
        return;
    }
    case ContextClick: {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, web->mapToGlobal(at), modifiers);
        QApplication::sendEvent(web, &event);
        return;
    }
    default: return;
    }
}

// _exit skips every destructor and static cleanup, so the views and the application are never torn
// down.
void THostSession::End()
{
    // Cookies the page set a moment ago are written before the process goes.
    if (auto *kept = qobject_cast<TCookieJar *>(m_network->cookieJar()))
        kept->Save();
    ::_exit(0);
}
