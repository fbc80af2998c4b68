#include "browser/engines/ie/ie_view.h"

#include "browser/engines/content_disposition.h"
#include "browser/engines/external_scheme.h"
#include "browser/engines/ie/host_session.h"
#include "browser/engines/ie/ie_compat.h"
#include "browser/engines/ie/page_rest.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebSettings>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cmath>

using namespace IeWire;

namespace
{
// While it lives, the page draws its text fields itself. The engine otherwise draws them in the
// window's style, which crashes on any painter but a widget's: a picture's or a printer's.
class TSelfDrawnTextFields
{
public:
    explicit TSelfDrawnTextFields(QWebSettings *settings)
        : m_settings(settings), m_kept(settings->userStyleSheetUrl())
    {
        static const QUrl css(
            QStringLiteral("data:text/css;charset=utf-8;base64,") +
            QString::fromLatin1(
                QByteArrayLiteral(
                    "input:not([type]),input[type=text],input[type=password],input[type=search],"
                    "input[type=email],input[type=url],input[type=tel],input[type=number],textarea"
                    "{-webkit-appearance:none}")
                    .toBase64()));
        m_settings->setUserStyleSheetUrl(css);
    }
    ~TSelfDrawnTextFields() { m_settings->setUserStyleSheetUrl(m_kept); }
    TSelfDrawnTextFields(const TSelfDrawnTextFields &) = delete;
    TSelfDrawnTextFields &operator=(const TSelfDrawnTextFields &) = delete;

private:
    QWebSettings *m_settings;
    QUrl m_kept;
};

bool IsBlankPage(const QUrl &url)
{
    return url.scheme().toLower() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

QString SuggestedFileName(const QNetworkReply *reply)
{
    const QString name = FileNameFromContentDisposition(reply->rawHeader("Content-Disposition"));
    return name.isEmpty() ? QFileInfo(reply->url().path(QUrl::FullyDecoded)).fileName() : name;
}

QString Encoded(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}
} // namespace

TIePage::TIePage(TIeView *view, QObject *parent) : QWebPage(parent), m_view(view)
{
    connect(this, &QWebPage::linkHovered, this, [this](const QString &link) { m_hoveredLink = link; });
    // The link under the pointer belonged to the document just replaced; WebKit does not say so.
    connect(mainFrame(), &QWebFrame::urlChanged, this, [this] { m_hoveredLink.clear(); });
    setForwardUnsupportedContent(true);
    connect(this, &QWebPage::unsupportedContent, this, &TIePage::OnUnsupportedContent);
}

void TIePage::OnUnsupportedContent(QNetworkReply *reply)
{
    const QString url = Encoded(reply->url());
    const QString name = SuggestedFileName(reply);
    const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    reply->abort();
    reply->deleteLater();
    m_view->Session().Send(TWriter(Download, m_view->Id()) << url << name << size);
}

QString TIePage::LinkInUse() const
{
    if (!m_hoveredLink.isEmpty())
        return m_hoveredLink;
    const QVariant href = mainFrame()->evaluateJavaScript(
        QStringLiteral("(function(){var e=document.activeElement;return e&&e.href?String(e.href):'';})()"));
    return href.toString();
}

bool TIePage::ShowsAddress(const QUrl &url) const
{
    return IsHttpScheme(url) && m_view->Session().ShowsServer(url);
}

QString TIePage::userAgentForUrl(const QUrl &url) const
{
    // "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/..." names the emulated engine inside its
    // platform part, where sites look for it.
    QString agent = QWebPage::userAgentForUrl(url);
    const int open = agent.indexOf(QLatin1Char('('));
    const int close = agent.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0)
        return agent + QStringLiteral(" (compatible; MSIE 9.0; Trident/5.0)");
    agent.insert(close, QStringLiteral("; Trident/5.0"));
    agent.insert(open + 1, QStringLiteral("compatible; MSIE 9.0; "));
    return agent;
}

QWebPage *TIePage::createWindow(WebWindowType)
{
    const bool fromLink = !LinkInUse().isEmpty();
    THostSession &session = m_view->Session();
    TReader answer(
        session.Ask(m_view->Id(), NewWindow, [fromLink](TWriter &question) { question << fromLink; }), false);
    qint32 id = 0;
    answer >> id;
    TIeView *target = answer.Complete() ? session.View(id) : nullptr;
    return target ? target->IePage() : nullptr;
}

bool TIePage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    const QUrl url = request.url();
    const bool isMainFrame = frame == mainFrame();
    if (!IsWebScheme(url)) {
        // Another program's address: the browser asks the user whether to hand it over.
        if (isMainFrame)
            m_view->Session().Send(TWriter(OpenExternal, m_view->Id()) << Encoded(url));
        return false;
    }
    // Frames, and the question whether a new window may open, follow the engine's own rules; the
    // new window's page decides on its own address.
    if (!isMainFrame)
        return QWebPage::acceptNavigationRequest(frame, request, type);
    const bool byBrowser = url == m_browserLoad;
    m_browserLoad.clear();
    if (IsBlankPage(url))
        return true;
    // A page's way to a local file or to the program's own resources goes nowhere; the browser
    // decides on web addresses (shown here, behind a warning, or by the other engine).
    if (!IsHttpScheme(url) && !byBrowser)
        return false;
    const bool userNavigation = type == NavigationTypeLinkClicked || type == NavigationTypeBackOrForward;
    TReader answer(m_view->Session().Ask(m_view->Id(), Navigation,
                                         [&](TWriter &question) {
                                             question << Encoded(url) << byBrowser << userNavigation
                                                      << m_view->InDialog();
                                         }),
                   false);
    bool show = false;
    answer >> show;
    show = answer.Complete() && show && IsHttpScheme(url);
    m_view->Session().NoteShownServer(url, show);
    return show;
}

void TIePage::javaScriptAlert(QWebFrame *, const QString &message)
{
    m_view->Session().Ask(m_view->Id(), Alert, [&](TWriter &question) { question << message; });
}

bool TIePage::javaScriptConfirm(QWebFrame *, const QString &message)
{
    TReader answer(
        m_view->Session().Ask(m_view->Id(), Confirm, [&](TWriter &question) { question << message; }), false);
    bool ok = false;
    answer >> ok;
    return answer.Complete() && ok;
}

bool TIePage::javaScriptPrompt(QWebFrame *, const QString &message, const QString &defaultValue,
                               QString *result)
{
    TReader answer(m_view->Session().Ask(m_view->Id(), Prompt,
                                         [&](TWriter &question) { question << message << defaultValue; }),
                   false);
    bool ok = false;
    QString text;
    answer >> ok >> text;
    if (!answer.Complete() || !ok)
        return false;
    *result = text;
    return true;
}

// A page that cannot be loaded is replaced by the browser's own Chinese page rather than the
// engine's English one.
bool TIePage::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    if (extension != ErrorPageExtension)
        return QWebPage::extension(extension, option, output);
    // Handing a response to the downloader ends the page's load "interrupted by policy change":
    // the page with the link stays.
    constexpr int kFrameLoadInterruptedByPolicyChange = 102;
    const auto *error = static_cast<const ErrorPageExtensionOption *>(option);
    if (error->domain == WebKit && error->error == kFrameLoadInterruptedByPolicyChange)
        return false;
    auto *page = static_cast<ErrorPageExtensionReturn *>(output);
    page->baseUrl = error->url;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("UTF-8");
    page->content = QStringLiteral("<html><head><meta charset='utf-8'><title>无法显示此页</title></head>"
                                   "<body style='font-family:sans-serif;margin:40px'><h2>无法显示此页</h2>"
                                   "<p>无法打开 %1</p><p>请检查网址是否正确，或稍后刷新重试。</p>"
                                   "<p style='color:gray'>%2</p></body></html>")
                        .arg(error->url.toDisplayString().toHtmlEscaped(), error->errorString.toHtmlEscaped())
                        .toUtf8();
    return true;
}

TIeWebView::TIeWebView(TIeView *view) : QWebView(view), m_view(view)
{
}

void TIeWebView::FocusFirst(bool forward)
{
    setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    page()->mainFrame()->evaluateJavaScript(QStringLiteral(
        "if(document.activeElement&&document.activeElement.blur)document.activeElement.blur();"));
    page()->focusNextPrevChild(forward);
}

// Past the page's last (first) element the keyboard goes back to the browser's widgets, as it
// does from a page of the other engine.
bool TIeWebView::focusNextPrevChild(bool next)
{
    if (m_view->InDialog() || !m_view->Session().Embedded())
        return QWebView::focusNextPrevChild(next);
    if (!page()->focusNextPrevChild(next)) {
        // The keys go at once, not when this window hears it lost the focus.
        m_view->SelectKeys(false);
        m_view->Session().Send(TWriter(FocusLeaves, m_view->Id()) << next);
    }
    return true;
}

void TIeWebView::contextMenuEvent(QContextMenuEvent *event)
{
    // The browser's menu belongs to the tab; a page's dialog has none.
    if (m_view->InDialog())
        return;
    const QWebHitTestResult hit = page()->mainFrame()->hitTestContent(event->pos());
    quint32 enabled = 0;
    const TPageAction actions[] = {ActionBack, ActionForward, ActionReload,   ActionCut,
                                   ActionCopy, ActionPaste,   ActionSelectAll};
    for (const TPageAction action : actions) {
        if (pageAction(QWebPage::WebAction(action))->isEnabled())
            enabled |= 1u << action;
    }
    const QPoint at = mapTo(m_view, event->pos());
    m_view->Session().Send(TWriter(ContextMenu, m_view->Id())
                           << qint32(at.x()) << qint32(at.y()) << Encoded(hit.linkUrl())
                           << Encoded(hit.imageUrl()) << enabled);
}

TIeView::TIeView(THostSession &session, qint32 id, QNetworkAccessManager *network, const QSize &size,
                 QWidget *dialog)
    : QWidget(dialog,
              dialog ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      m_session(session), m_id(id), m_inDialog(dialog), m_view(new TIeWebView(this)),
      m_page(new TIePage(this, m_view)), m_compat(nullptr), m_rest(new TPageRest(m_page))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->setPage(m_page);
    m_page->setNetworkAccessManager(network);
    m_compat = new TIeCompat(this);
    QWebSettings *settings = m_page->settings();
    settings->setDefaultTextEncoding(QStringLiteral("gb2312"));
    // The engine gets no security fixes any more: it runs with what old sites need (script,
    // cookies, forms, printing) and nothing that opens more doors.
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::WebGLEnabled, false);
    settings->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    // A window opens only for what the user does (a click, a key), never for a script alone.
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::JavascriptCanCloseWindows, true);
    connect(m_view, &QWebView::titleChanged, this, &TIeView::TitleChanged);
    // The page's own modal dialog holds its script in the middle of a call: the page cannot
    // go before the dialog has answered.
    connect(m_page, &QWebPage::windowCloseRequested, this, [this] {
        if (!m_compat->RunsModalDialog())
            emit CloseRequested();
    });
    const auto status = [this](const QString &text) { ShowStatus(text); };
    connect(m_page, &QWebPage::linkHovered, this, status);
    connect(m_page, &QWebPage::statusBarMessage, this, status);
    if (m_inDialog)
        return;
    connect(m_view, &QWebView::loadStarted, this,
            [this] { m_session.Send(TWriter(Loading, m_id) << true << Address()); });
    connect(m_view, &QWebView::loadFinished, this,
            [this] { m_session.Send(TWriter(Loading, m_id) << false << Address()); });
    connect(m_page->mainFrame(), &QWebFrame::urlChanged, this,
            [this] { m_session.Send(TWriter(IeWire::Address, m_id) << Address()); });
    connect(this, &TIeView::TitleChanged, this,
            [this](const QString &title) { m_session.Send(TWriter(Title, m_id) << title); });
    connect(m_view, &QWebView::iconChanged, this, [this] {
        const QIcon icon = m_view->icon();
        TWriter message(Icon, m_id);
        WriteImage(message.Stream(), icon.pixmap(icon.actualSize(QSize(32, 32))).toImage());
        m_session.Send(message);
    });
    connect(this, &TIeView::CloseRequested, this, [this] { m_session.Send(TWriter(CloseRequest, m_id)); });
    connect(m_rest, &TPageRest::FieldEdited, this, [this] { m_session.Send(TWriter(FieldEdited, m_id)); });
    resize(size);
    // Shown at once, the window would flash at the screen's corner until the browser embeds
    // it: it waits for the browser's word.
    if (!m_session.Embedded())
        show();
    m_session.Send(TWriter(Window, m_id) << quint64(winId()));
    if (m_session.Embedded())
        SelectKeys(false);
}

void TIeView::ShowStatus(const QString &text)
{
    m_session.Send(TWriter(Status, m_id) << text);
}

// The page dies inside the view's destructor and reports its cancelled load on the way;
// the browser has forgotten this view already.
TIeView::~TIeView()
{
    m_page->disconnect(this);
    m_page->mainFrame()->disconnect(this);
    m_view->disconnect(this);
}

void TIeView::Load(const QString &address)
{
    const QUrl url(address);
    m_page->NoteBrowserLoad(url);
    m_view->load(url);
}

QString TIeView::Address() const
{
    const QUrl current = m_page->mainFrame()->url();
    return current.isEmpty() ? QStringLiteral("about:blank") : Encoded(current);
}

QVariant TIeView::RunScript(const QString &script)
{
    return m_page->mainFrame()->evaluateJavaScript(script);
}

bool TIeView::FindText(const QString &text, bool forward, bool matchCase)
{
    QWebPage::FindFlags flags = QWebPage::FindWrapsAroundDocument;
    if (!forward)
        flags |= QWebPage::FindBackward;
    if (matchCase)
        flags |= QWebPage::FindCaseSensitively;
    return m_view->findText(text, flags);
}

void TIeView::StopFinding()
{
    m_view->findText(QString(), QWebPage::HighlightAllOccurrences);
    RunScript(QStringLiteral("window.getSelection().removeAllRanges();"));
}

QImage TIeView::Picture(int maxSide)
{
    QWebFrame *frame = m_page->mainFrame();
    QSize size = frame->contentsSize();
    if (size.isEmpty())
        size = m_view->size() + QSize(100, 100);
    size = size.boundedTo(QSize(maxSide, maxSide));
    // A very long page is cut where the picture would outgrow what the browser takes.
    size.setHeight(int(qMin<qint64>(size.height(), MaxPicturePixels / qMax(1, size.width()))));
    const QSize viewport = m_page->viewportSize();
    const QPoint scrolled = frame->scrollPosition();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    TSelfDrawnTextFields fields(m_page->settings());
    m_page->setViewportSize(size);
    QPainter painter(&image);
    frame->render(&painter);
    painter.end();
    m_page->setViewportSize(viewport);
    frame->setScrollPosition(scrolled);
    return image;
}

int TIeView::PreparePrint(const QSize &pageSize, int cssWidth)
{
    m_printPage = pageSize;
    m_printScale = double(pageSize.width()) / qMax(1, cssWidth);
    m_page->setPreferredContentsSize(QSize(cssWidth, 0));
    const int cssHeight = m_page->mainFrame()->contentsSize().height();
    const int pageCss = qMax(1, int(pageSize.height() / m_printScale));
    m_printCount = qMax(1, (cssHeight + pageCss - 1) / pageCss);
    return m_printCount;
}

QImage TIeView::PrintedPage(int index)
{
    if (index < 0 || index >= m_printCount || m_printPage.isEmpty())
        return QImage();
    QWebFrame *frame = m_page->mainFrame();
    const QSize viewport = m_page->viewportSize();
    const QPoint scrolled = frame->scrollPosition();
    const int pageCss = qMax(1, int(m_printPage.height() / m_printScale));
    const QSize contents = frame->contentsSize();
    QImage image(m_printPage, QImage::Format_RGB32);
    image.fill(Qt::white);
    TSelfDrawnTextFields fields(m_page->settings());
    m_page->setViewportSize(contents);
    QPainter painter(&image);
    painter.scale(m_printScale, m_printScale);
    painter.translate(0, -index * pageCss);
    frame->render(&painter, QRegion(0, index * pageCss, contents.width(), pageCss));
    painter.end();
    m_page->setViewportSize(viewport);
    m_page->setPreferredContentsSize(QSize());
    frame->setScrollPosition(scrolled);
    if (index + 1 == m_printCount)
        m_printCount = 0;
    return image;
}

bool TIeView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate: SelectKeys(true); break;
    case QEvent::WindowDeactivate: SelectKeys(false); break;
    default: break;
    }
    return QWidget::event(event);
}

void TIeView::TakeKeys()
{
    if (!m_session.Embedded() || !QX11Info::isPlatformX11())
        return;
    SelectKeys(true);
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t window = xcb_window_t(winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable)
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void TIeView::SelectKeys(bool select)
{
    if (!m_session.Embedded() || !QX11Info::isPlatformX11())
        return;
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t window = xcb_window_t(winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return;
    constexpr uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    const uint32_t mask = select ? attributes->your_event_mask | keys : attributes->your_event_mask & ~keys;
    free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}
