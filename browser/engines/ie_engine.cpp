/*
 * Implements the WebKit view of a tab. TIePage, a QWebPage, turns content WebKit cannot show into
 * DownloadRequested and asks NewWindowHandler for pop-up windows. It hands addresses of other
 * schemes to the desktop only after the user agrees, and runs script dialogs through the engine's
 * ScriptDialogs guard. TIeEngine owns one TIePage on the network manager it is given and sets its
 * defaults. It re-emits page events as its own signals, queuing the load-state ones until the
 * current call returns. The hovered or focused link tells NewWindowHandler whether a new window
 * came from a link.
 */
#include "browser/engines/ie_engine.h"

#include "browser/downloads/content_disposition.h"
#include "browser/engines/external_scheme.h"
#include "common/message_box.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace
{
// Takes the name from the Content-Disposition header first. Failing that, it uses the last segment
// of the decoded URL path: ".../files/report.pdf?x=1" gives "report.pdf", and a path ending in "/"
// gives an empty name.
QString SuggestedFileName(const QNetworkReply *reply)
{
    const QString name = FileNameFromContentDisposition(reply->rawHeader("Content-Disposition"));
    return name.isEmpty() ? QFileInfo(reply->url().path(QUrl::FullyDecoded)).fileName() : name;
}
} // namespace

TIePage::TIePage(TIeEngine *engine) : QWebPage(engine), m_engine(engine)
{
    connect(this, &QWebPage::linkHovered, this, [this](const QString &link) { m_hoveredLink = link; });
    // The link under the pointer belonged to the document just replaced; WebKit does not say so.
    connect(mainFrame(), &QWebFrame::urlChanged, this, [this] { m_hoveredLink.clear(); });
    // Without this, WebKit drops content it cannot display and unsupportedContent is never
    // emitted.
    setForwardUnsupportedContent(true);
    connect(this, &QWebPage::unsupportedContent, this, &TIePage::OnUnsupportedContent);
}

void TIePage::OnUnsupportedContent(QNetworkReply *reply)
{
    const QString url = reply->url().toString(QUrl::FullyEncoded);
    const QString name = SuggestedFileName(reply);
    // The size is 0 when the reply has no Content-Length header.
    const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Everything needed is read before the reply is aborted; the browser fetches the file itself
    // from the URL.
    reply->abort();
    reply->deleteLater();
    emit m_engine->DownloadRequested(url, name, size);
}

QString TIePage::LinkInUse() const
{
    // A hovered link wins. Otherwise the focused element's href counts, such as a link reached
    // with the keyboard. The answer is empty when neither exists.
    if (!m_hoveredLink.isEmpty())
        return m_hoveredLink;
    const QVariant href = mainFrame()->evaluateJavaScript(
        QStringLiteral("(function(){var e=document.activeElement;return e&&e.href?String(e.href):'';})()"));
    return href.toString();
}

QWebPage *TIePage::createWindow(WebWindowType)
{
    // Without a handler every new window is refused, and returning null tells WebKit to open
    // nothing.
    if (!m_engine->NewWindowHandler)
        return nullptr;
    // WebKit loads the new window's content into the page returned here, so the target engine's
    // own page is handed back.
    TIeEngine *target = m_engine->NewWindowHandler(!LinkInUse().isEmpty());
    return target ? target->page() : nullptr;
}

bool TIePage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    // Addresses of other schemes never load inside the page. Only the main frame may offer them to
    // the desktop; a subframe's request is dropped without asking.
    const bool isMainFrame = frame == mainFrame();
    if (!IsWebScheme(request.url())) {
        // Another program's address: handed to the desktop only when the user agrees.
        if (isMainFrame && AllowOpeningExternally(request.url()))
            QDesktopServices::openUrl(request.url());
        return false;
    }
    // Only a user's link click or back/forward in the main frame resets the dialog guard. Reloads,
    // form posts and script navigations keep its state.
    if (isMainFrame && (type == NavigationTypeLinkClicked || type == NavigationTypeBackOrForward))
        m_engine->ScriptDialogs.Reset();
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

void TIePage::javaScriptAlert(QWebFrame *, const QString &message)
{
    m_engine->ScriptDialogs.ShowMessage(message, MB_OK);
}

bool TIePage::javaScriptConfirm(QWebFrame *, const QString &message)
{
    return m_engine->ScriptDialogs.ShowMessage(message, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool TIePage::javaScriptPrompt(QWebFrame *, const QString &message, const QString &defaultValue,
                               QString *result)
{
    TScriptDialogGuard &dialogs = m_engine->ScriptDialogs;
    // A blocked prompt answers false without showing anything, just as if the user had cancelled.
    if (dialogs.Blocked())
        return false;
    bool ok = false;
    // Opening and Closed bracket the modal exec so the guard knows a dialog is up while its nested
    // loop runs.
    dialogs.Opening();
    QInputDialog input(view());
    input.setWindowTitle(QStringLiteral("Lumetta"));
    input.setLabelText(message);
    input.setTextValue(defaultValue);
    // The label shows the page's text as it is.
    if (auto *label = input.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    ok = input.exec() == QDialog::Accepted;
    dialogs.Closed();
    // The result is written only when the user accepts.
    if (ok)
        *result = input.textValue();
    return ok;
}

TIeEngine::TIeEngine(QNetworkAccessManager *network, QWidget *parent)
    : TEngineView<QWebView>(parent), m_page(new TIePage(this))
{
    setPage(m_page);
    m_page->setNetworkAccessManager(network);
    settings()->setDefaultTextEncoding(QStringLiteral("gb2312"));
    // With plugins disabled, scripts may still open windows (through createWindow) and close them
    // (through windowCloseRequested).
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    settings()->setAttribute(QWebSettings::JavascriptCanOpenWindows, true);
    settings()->setAttribute(QWebSettings::JavascriptCanCloseWindows, true);
    // WebKit reports some loads (about:blank) inside load() itself, before the caller has
    // recorded the engine's tab; the events are raised once the call has returned.
    connect(this, &QWebView::loadStarted, this, [this] {
        // The flag changes at once, while the matching signal waits for the event loop.
        m_loading = true;
        QMetaObject::invokeMethod(
            this, [this] { emit LoadingStateChanged(true); }, Qt::QueuedConnection);
    });
    connect(this, &QWebView::loadFinished, this, [this] {
        m_loading = false;
        QMetaObject::invokeMethod(
            this,
            [this, address = Address()] {
                emit LoadingStateChanged(false);
                emit DocumentComplete(address);
            },
            Qt::QueuedConnection);
    });
    connect(m_page, &QWebPage::linkHovered, this, [this](const QString &link) { emit StatusText(link); });
    connect(m_page, &QWebPage::statusBarMessage, this, &TIeEngine::StatusText);
    connect(m_page, &QWebPage::windowCloseRequested, this, &TIeEngine::CloseRequested);
}

// The page dies inside the view's destructor and reports its cancelled load on the way;
// nothing of this half-destroyed engine may hear it.
TIeEngine::~TIeEngine()
{
    m_page->disconnect(this);
    disconnect();
}

QString TIeEngine::Address() const
{
    const QUrl current = page()->mainFrame()->url();
    // An engine that has loaded nothing reports about:blank rather than an empty address.
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString(QUrl::FullyEncoded);
}

QString TIeEngine::PageTitle() const
{
    return page()->mainFrame()->title();
}

void TIeEngine::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed, and popup does not block. Each item's enabled state is
    // copied from the page action when the menu opens; triggering it runs the page action
    // afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const QString &caption, QWebPage::WebAction action) {
        QAction *item = menu->addAction(caption);
        item->setEnabled(pageAction(action)->isEnabled());
        connect(item, &QAction::triggered, this, [this, action] { triggerPageAction(action); });
    };
    add(QStringLiteral("后退(&B)"), QWebPage::Back);
    add(QStringLiteral("前进(&F)"), QWebPage::Forward);
    add(QStringLiteral("刷新"), QWebPage::Reload);
    menu->addSeparator();
    add(QStringLiteral("剪切"), QWebPage::Cut);
    add(QStringLiteral("复制"), QWebPage::Copy);
    add(QStringLiteral("粘贴"), QWebPage::Paste);
    add(QStringLiteral("全选"), QWebPage::SelectAll);
    menu->popup(event->globalPos());
}
