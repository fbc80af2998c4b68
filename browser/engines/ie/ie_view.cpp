#include "browser/engines/ie/ie_view.h"

#include "browser/engines/content_disposition.h"
#include "browser/engines/external_scheme.h"
#include "browser/engines/ie/ie_compat.h"
#include "common/message_box.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebSettings>

namespace
{
// While it lives, the page draws its text fields itself. The engine otherwise draws them in the
// window's style, and with a style sheet on the window that crashes on any painter but a
// widget's: a picture's or a printer's.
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
} // namespace

TIePage::TIePage(TIeView *engine, QObject *parent) : QWebPage(parent), m_engine(engine)
{
    connect(this, &QWebPage::linkHovered, this, [this](const QString &link) { m_hoveredLink = link; });
    // The link under the pointer belonged to the document just replaced; WebKit does not say so.
    connect(mainFrame(), &QWebFrame::urlChanged, this, [this] { m_hoveredLink.clear(); });
    setForwardUnsupportedContent(true);
    connect(this, &QWebPage::unsupportedContent, this, &TIePage::OnUnsupportedContent);
}

void TIePage::OnUnsupportedContent(QNetworkReply *reply)
{
    const QString url = reply->url().toString(QUrl::FullyEncoded);
    const QString name = SuggestedFileName(reply);
    const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    reply->abort();
    reply->deleteLater();
    emit m_engine->DownloadRequested(url, name, size);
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
    return IsHttpScheme(url) && m_engine->ShowsAddress && m_engine->ShowsAddress(url);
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
    if (!m_engine->NewWindowHandler)
        return nullptr;
    TIeEngine *target = m_engine->NewWindowHandler(!LinkInUse().isEmpty());
    return target ? static_cast<TIeView *>(target)->IePage() : nullptr;
}

bool TIePage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    const QUrl url = request.url();
    const bool isMainFrame = frame == mainFrame();
    if (!IsWebScheme(url)) {
        // Another program's address: handed to the desktop only when the user agrees.
        if (isMainFrame && AllowOpeningExternally(url))
            QDesktopServices::openUrl(url);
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
    if (ShowsAddress(url)) {
        if (m_engine->WarnsBefore && m_engine->WarnsBefore(url)) {
            QMetaObject::invokeMethod(
                m_engine, [engine = m_engine, url] { engine->WarnOfUnsafeSite(url); }, Qt::QueuedConnection);
            return false;
        }
        m_engine->CloseWarning();
        if (type == NavigationTypeLinkClicked || type == NavigationTypeBackOrForward)
            m_engine->ScriptDialogs.Reset();
        return true;
    }
    // Any other web address goes to the other engine; a page's way to a local file or to the
    // program's own resources goes nowhere. The hand-over waits until the engine has left this
    // call.
    if (IsHttpScheme(url) || byBrowser) {
        const QString address = url.toString(QUrl::FullyEncoded);
        QMetaObject::invokeMethod(
            m_engine, [engine = m_engine, address] { emit engine->NavigationLeaves(address); },
            Qt::QueuedConnection);
    }
    return false;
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
    if (dialogs.Blocked())
        return false;
    bool ok = false;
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
    if (ok)
        *result = input.textValue();
    return ok;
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

TIeView::TIeView(QNetworkAccessManager *network, QWidget *parent)
    : TIeEngine(parent), m_view(new TIeWebView(this)), m_page(new TIePage(this, m_view)), m_compat(nullptr)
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
    // WebKit reports some loads (about:blank) inside load() itself, before the caller has
    // recorded the engine's tab; the events are raised once the call has returned.
    connect(m_view, &QWebView::loadStarted, this, [this] {
        m_loading = true;
        QMetaObject::invokeMethod(
            this, [this] { emit LoadingStateChanged(true); }, Qt::QueuedConnection);
    });
    connect(m_view, &QWebView::loadFinished, this, [this] {
        m_loading = false;
        QMetaObject::invokeMethod(
            this,
            [this, address = Address()] {
                emit LoadingStateChanged(false);
                emit DocumentComplete(address);
            },
            Qt::QueuedConnection);
    });
    connect(m_view, &QWebView::titleChanged, this, &TIeEngine::TitleChanged);
    connect(m_view, &QWebView::iconChanged, this, &TIeEngine::IconChanged);
    connect(m_page, &QWebPage::linkHovered, this, [this](const QString &link) { emit StatusText(link); });
    connect(m_page, &QWebPage::statusBarMessage, this, &TIeEngine::StatusText);
    // The page's own modal dialog holds its script in the middle of a call: the page cannot
    // go before the dialog has answered.
    connect(m_page, &QWebPage::windowCloseRequested, this, [this] {
        if (!m_compat->RunsModalDialog())
            emit CloseRequested();
    });
}

// The page dies inside the view's destructor and reports its cancelled load on the way;
// nothing of this half-destroyed engine may hear it.
TIeView::~TIeView()
{
    m_page->disconnect(this);
    m_view->disconnect(this);
    disconnect();
}

void TIeView::Load(const QString &address)
{
    ScriptDialogs.Reset();
    const QUrl url = AddressToUrl(address);
    m_page->NoteBrowserLoad(url);
    m_view->load(url);
}

QString TIeView::Address() const
{
    const QUrl current = m_page->mainFrame()->url();
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString(QUrl::FullyEncoded);
}

QString TIeView::PageTitle() const
{
    return m_page->mainFrame()->title();
}

void TIeView::GoBack()
{
    m_view->back();
}

void TIeView::GoForward()
{
    m_view->forward();
}

void TIeView::Reload()
{
    m_view->reload();
}

void TIeView::StopLoading()
{
    m_view->stop();
}

void TIeView::WarnOfUnsafeSite(const QUrl &url)
{
    TUnsafeSiteWarning::Show(m_warning, this, url, [this, url] { GoOnDespiteWarning(url); });
}

QIcon TIeView::PageIcon() const
{
    return m_view->icon();
}

QVariant TIeView::RunScript(const QString &script)
{
    return m_page->mainFrame()->evaluateJavaScript(script);
}

void TIeView::FindText(const QString &text, bool forward, bool matchCase,
                       std::function<void(int matches)> done)
{
    QWebPage::FindFlags flags = QWebPage::FindWrapsAroundDocument;
    if (!forward)
        flags |= QWebPage::FindBackward;
    if (matchCase)
        flags |= QWebPage::FindCaseSensitively;
    const bool found = m_view->findText(text, flags);
    if (done)
        done(found ? -1 : 0);
}

void TIeView::StopFinding()
{
    m_view->findText(QString(), QWebPage::HighlightAllOccurrences);
    RunScript(QStringLiteral("window.getSelection().removeAllRanges();"));
}

QString TIeView::PageMarkup() const
{
    return m_page->mainFrame()->toHtml();
}

QImage TIeView::PagePicture(int maxSide)
{
    QWebFrame *frame = m_page->mainFrame();
    QSize size = frame->contentsSize();
    if (size.isEmpty())
        size = m_view->size() + QSize(100, 100);
    size = size.boundedTo(QSize(maxSide, maxSide));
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

void TIeView::Print(QPrinter &printer)
{
    TSelfDrawnTextFields fields(m_page->settings());
    m_page->mainFrame()->print(&printer);
}

TIeWebView::TIeWebView(TIeView *engine) : QWebView(engine), m_engine(engine)
{
}

void TIeWebView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QWebHitTestResult hit = page()->mainFrame()->hitTestContent(event->pos());
    const auto about = [this, menu](int command, const QString &caption, const QUrl &url) {
        QAction *item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, [engine = m_engine, command, url] {
            emit engine->ContextCommand(command, url.toString(QUrl::FullyEncoded));
        });
    };
    if (!hit.linkUrl().isEmpty()) {
        about(CmdOpenLinkInNewTab, QStringLiteral("在新标签页中打开"), hit.linkUrl());
        about(CmdCopyLinkAddress, QStringLiteral("复制链接地址"), hit.linkUrl());
        menu->addSeparator();
    }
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
    if (!hit.imageUrl().isEmpty()) {
        menu->addSeparator();
        about(CmdOpenImageInNewTab, QStringLiteral("在新标签页中打开图片"), hit.imageUrl());
    }
    menu->popup(event->globalPos());
}
