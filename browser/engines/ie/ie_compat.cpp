/*
 * Gives listed frames a script layer that imitates Internet Explorer. TIeCompat watches the main
 * frame and every frame made later; each time a frame's window object is cleared, it adds
 * TIeBridge under kBridgeName and runs the layer script, but only if the frame's document is
 * listed. TIeBridge's slots are what that script can call. Dialogs and the clipboard work only
 * while TIeCompat's filter on the web view marks a mouse or key event as being handled, and text
 * sizes are capped.
 */
#include "browser/engines/ie/ie_compat.h"

#include "browser/engines/ie/ie_dialog.h"
#include "browser/engines/ie/ie_view.h"

#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QWebFrame>

namespace
{
const QString kBridgeName = QStringLiteral("__lumettaIe");
constexpr int kMaxText = 1 << 20;  // arguments, answers and clipboard text
constexpr int kMaxFeatures = 1024; // a dialog's feature list
constexpr int kMaxControlName = 100;

// Read from the resources once and kept; if the resource cannot be opened the script is empty and
// every install evaluates nothing.
const QString &LayerScript()
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/ie/ie_compat.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

bool IsBlank(const QUrl &url)
{
    return url.isEmpty() || url.toString() == QLatin1String("about:blank");
}
} // namespace

TIeCompat::TIeCompat(TIeView *engine)
    : QObject(engine), m_engine(engine), m_bridge(new TIeBridge(engine, this))
{
    QWebPage *page = engine->IePage();
    // The main frame exists already, so it is watched here; later frames are watched when created.
    Watch(page->mainFrame());
    connect(page, &QWebPage::frameCreated, this, &TIeCompat::Watch);
    engine->WebView()->installEventFilter(this);
}

void TIeCompat::Watch(QWebFrame *frame)
{
    // The signal comes with each new document in the frame, so the layer is installed again on
    // every navigation.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] { Install(frame); });
}

void TIeCompat::Install(QWebFrame *frame)
{
    if (!Listed(frame))
        return;
    frame->addToJavaScriptWindowObject(kBridgeName, m_bridge);
    frame->evaluateJavaScript(LayerScript());
}

// A frame of a listed host, or an empty frame a listed page made for itself.
bool TIeCompat::Listed(QWebFrame *frame) const
{
    // The address of the document whose window this is: a frame's url() is still empty while
    // its first document is made.
    const QUrl url(frame->evaluateJavaScript(QStringLiteral("location.href")).toString());
    // A blank frame takes its parent's verdict, up the chain; a blank top frame is not listed.
    if (IsBlank(url))
        return frame->parentFrame() && Listed(frame->parentFrame());
    return m_engine->IePage()->ShowsAddress(url);
}

bool TIeCompat::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    // Only the first event queues the reset, so the flag drops once control is back in the event
    // loop, after all nested events.
    case QEvent::KeyRelease:
        // The page handles the event inside this delivery; once it is over, the user's act is.
        if (!m_userActing)
            QMetaObject::invokeMethod(
                this, [this] { m_userActing = false; }, Qt::QueuedConnection);
        m_userActing = true;
        break;
    default: break;
    }
    // The event always goes on to the web view.
    return QObject::eventFilter(watched, event);
}

TIeBridge::TIeBridge(TIeView *engine, TIeCompat *compat) : QObject(compat), m_engine(engine), m_compat(compat)
{
}

bool TIeBridge::event(QEvent *event)
{
    // A deferred delete is reported as handled without running, so a script's deleteLater never
    // destroys the bridge.
    return event->type() == QEvent::DeferredDelete || QObject::event(event);
}

bool TIeBridge::MayOpen(const QUrl &url) const
{
    return m_compat->UserActing() && m_engine->IePage()->ShowsAddress(url);
}

QString TIeBridge::showModalDialog(const QString &url, const QString &arguments, const QString &features)
{
    const QUrl address(url);
    // A refusal answers an empty string, the same as a dialog with no returnValue.
    if (!MayOpen(address) || arguments.size() > kMaxText)
        return QString();
    m_compat->ModalDialogOpens();
    const QString answer = TIeDialog::RunModal(m_engine, address, arguments, features.left(kMaxFeatures));
    m_compat->ModalDialogClosed();
    return answer.size() > kMaxText ? QString() : answer;
}

void TIeBridge::showModelessDialog(const QString &url, const QString &arguments, const QString &features)
{
    const QUrl address(url);
    if (MayOpen(address) && arguments.size() <= kMaxText)
        TIeDialog::ShowModeless(m_engine, address, arguments, features.left(kMaxFeatures));
}

QString TIeBridge::dialogArguments() const
{
    return m_compat->DialogArguments();
}

void TIeBridge::missingControl(const QString &progId)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    // A name of other characters, or longer than 100, is replaced by a fixed placeholder before it
    // reaches the status bar.
    const QString shown =
        progId.size() <= kMaxControlName && name.match(progId).hasMatch() ? progId : QStringLiteral("未知");
    m_engine->ShowStatus(QStringLiteral("此网页需要 ActiveX 控件“%1”，本浏览器无法运行该控件").arg(shown));
}

QString TIeBridge::clipboardText() const
{
    return m_compat->UserActing() ? QGuiApplication::clipboard()->text() : QString();
}

bool TIeBridge::setClipboardText(const QString &text)
{
    // Writing is refused outside a user's act and for text over the cap, which the false result
    // tells the script.
    if (!m_compat->UserActing() || text.size() > kMaxText)
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}
