#include "browser/engines/ie_proxy.h"

#include "browser/engines/external_scheme.h"
#include "browser/engines/ie_host.h"
#include "common/message_box.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

using namespace IeWire;

namespace
{
// No page prints more sheets than this.
constexpr int kMaxPrintedPages = 1000;
// The resolution pages are drawn at for the printer: sharp on paper, small on the channel.
constexpr int kPrintDpi = 150;
constexpr int kCssDpi = 96;

QUrl WebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && IsHttpScheme(url) ? url : QUrl();
}

// The window system's complaint that a page's window is gone, which it is when its process
// ended before its container let it go.
class TGoneWindowErrors : public QAbstractNativeEventFilter
{
public:
    static void Note(WId window)
    {
        static TGoneWindowErrors filter;
        if (filter.m_windows.isEmpty())
            QCoreApplication::instance()->installNativeEventFilter(&filter);
        filter.m_windows.insert(quint32(window));
    }

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t" || static_cast<xcb_generic_event_t *>(message)->response_type != 0)
            return false;
        const auto *error = static_cast<xcb_generic_error_t *>(message);
        return error->error_code == XCB_WINDOW && m_windows.contains(error->resource_id);
    }

private:
    QSet<quint32> m_windows;
};

// The keys going to a window inside the browser's (a page's) leave the browser's window the
// active one. Made inactive, it would be made active again once the keys come back, late, after
// they were handed to a widget, and its activation would send them to the page again.
class TFocusStaysInside : public QAbstractNativeEventFilter
{
public:
    static void Install()
    {
        static TFocusStaysInside filter;
        static const bool installed = (QCoreApplication::instance()->installNativeEventFilter(&filter), true);
        Q_UNUSED(installed)
    }

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        return type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_FOCUS_OUT &&
               reinterpret_cast<const xcb_focus_out_event_t *>(event)->detail == XCB_NOTIFY_DETAIL_INFERIOR;
    }
};
} // namespace

TIeProxy::TIeProxy(TIeHost &host, QWidget *parent) : TIeEngine(parent), m_host(&host)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Attach();
}

TIeProxy::~TIeProxy()
{
    delete m_container;
    if (m_host && m_view)
        m_host->Detach(m_view);
}

void TIeProxy::Attach()
{
    delete m_crashPage;
    m_lifecycle = TLifecycle::Active;
    m_view = m_host ? m_host->Attach(this, size()) : 0;
    if (!m_view)
        ShowCrashPage();
}

void TIeProxy::SetLifecycle(TLifecycle state)
{
    if (state == m_lifecycle || (state != TLifecycle::Active && isVisible()) || !m_host)
        return;
    if (state == TLifecycle::Discarded) {
        Discard();
    } else if (m_lifecycle == TLifecycle::Discarded) {
        if (state != TLifecycle::Active)
            return;
        Attach();
        if (m_view && !m_savedHistory.isEmpty())
            m_host->Send(TWriter(RestoreHistory, m_view) << m_savedHistory);
        else
            Load(m_address);
        m_savedHistory.clear();
    } else if (m_view) {
        m_host->Send(TWriter(Freeze, m_view) << (state == TLifecycle::Frozen));
        m_lifecycle = state;
    }
}

// The page's process keeps nothing of it; its history, in the process's own format, waits here.
void TIeProxy::Discard()
{
    const QByteArray reply = Call(SaveHistory, nullptr);
    TReader result(reply);
    quint32 serial = 0;
    QByteArray saved;
    result >> serial >> saved;
    m_savedHistory = result.Complete() ? saved : QByteArray();
    delete m_container;
    m_window.clear();
    if (m_view)
        m_host->Detach(m_view);
    m_view = 0;
    m_lifecycle = TLifecycle::Discarded;
    if (m_loading) {
        m_loading = false;
        emit LoadingStateChanged(false);
    }
}

void TIeProxy::ProcessEnded()
{
    // The page's window is gone: its container goes before anything else, and what the window
    // system says about letting the window go is expected.
    if (m_window)
        TGoneWindowErrors::Note(m_window->winId());
    delete m_container;
    m_window.clear();
    m_view = 0;
    ShowCrashPage();
    if (m_loading) {
        m_loading = false;
        emit LoadingStateChanged(false);
    }
}

void TIeProxy::ShowCrashPage()
{
    if (m_crashPage)
        return;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("IeCrashPage"));
    page->setAutoFillBackground(true);
    auto *title = new QLabel(QStringLiteral("此页面已崩溃"), page);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    auto *text = new QLabel(QStringLiteral("显示此网页的IE内核意外退出。其他标签页不受影响。"), page);
    auto *reload = new QPushButton(QStringLiteral("重新加载"), page);
    connect(reload, &QPushButton::clicked, this, &TIeProxy::Reload);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(reload, 0, Qt::AlignHCenter);
    column->addStretch(2);
    layout()->addWidget(page);
    m_crashPage = page;
    page->show();
}

void TIeProxy::Embed(quint64 window)
{
    // Without a window system there is nothing to embed; input the browser gets is relayed.
    if (!QX11Info::isPlatformX11() || window == 0 || m_container)
        return;
    m_window = QWindow::fromWinId(WId(window));
    TFocusStaysInside::Install();
    if (!m_window)
        return;
    QWidget *container = QWidget::createWindowContainer(m_window, this);
    container->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(container);
    m_container = container;
    // Only once the window system has it inside the tab does the page's window show.
    container->show();
    xcb_flush(QX11Info::connection());
    if (isVisible())
        ShowPageWindow(true);
    if (hasFocus())
        FocusPageWindow();
}

// The page's window draws only while its tab is shown: hidden, it keeps no drawing buffer.
void TIeProxy::ShowPageWindow(bool shown)
{
    if (m_container && m_host && m_view)
        m_host->Send(TWriter(ShowWindow, m_view) << shown);
}

void TIeProxy::showEvent(QShowEvent *event)
{
    TIeEngine::showEvent(event);
    ShowPageWindow(true);
}

void TIeProxy::hideEvent(QHideEvent *event)
{
    TIeEngine::hideEvent(event);
    ShowPageWindow(false);
}

// Keys go where the X focus is. The page's process moves it to its window once that window
// listens for keys (and shows); until then keys still come here and are relayed to the page.
void TIeProxy::FocusPageWindow()
{
    if (m_window && m_host && m_view)
        m_host->Send(TWriter(TakeKeys, m_view));
}

bool TIeProxy::PageWindowShown() const
{
    if (!m_window || !QX11Info::isPlatformX11())
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(m_window->winId())), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return shown;
}

void TIeProxy::focusInEvent(QFocusEvent *event)
{
    TIeEngine::focusInEvent(event);
    // The browser's window coming back to the front keeps the keys where the user clicked.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        !m_leaving)
        FocusPageWindow();
    // Tab goes on to the page's first element, Shift+Tab to its last.
    const bool tab = event->reason() == Qt::TabFocusReason;
    if ((tab || event->reason() == Qt::BacktabFocusReason) && m_host && m_view)
        m_host->Send(TWriter(FocusPage, m_view) << tab);
}

// Tab past the page's last element (Shift+Tab past its first): the keyboard comes back to the
// browser's window, to the widget after (before) the page.
void TIeProxy::LeavePage(bool forward)
{
    // The next widget Tab reaches that is not this page (or stands in for it).
    const auto standsForThis = [this](QWidget *widget) {
        while (widget->focusProxy())
            widget = widget->focusProxy();
        return widget == this || isAncestorOf(widget);
    };
    QWidget *target = this;
    do {
        target = forward ? target->nextInFocusChain() : target->previousInFocusChain();
    } while (target != this && (standsForThis(target) || !(target->focusPolicy() & Qt::TabFocus) ||
                                !target->isEnabled() || !target->isVisible()));
    // The window is made active here, so the window system's word that it is comes to an active
    // window and does not hand the keys to the page again; nor does its activation.
    m_leaving = true;
    QApplication::setActiveWindow(window());
    m_leaving = false;
    xcb_connection_t *connection = QX11Info::connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window()->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
    if (target != this)
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TIeProxy::resizeEvent(QResizeEvent *event)
{
    TIeEngine::resizeEvent(event);
    if (m_host && m_view)
        m_host->Send(TWriter(Resize, m_view) << qint32(width()) << qint32(height()));
}

// Input that reaches this widget rather than the page's window (no window system, or the window
// not there yet) goes on to the page.
void TIeProxy::Relay(TInput kind, const QPoint &at, int code, Qt::KeyboardModifiers modifiers,
                     const QString &text)
{
    if (m_host && m_view)
        m_host->Send(TWriter(Input, m_view) << qint32(kind) << qint32(at.x()) << qint32(at.y())
                                            << qint32(code) << qint32(modifiers) << text);
}

void TIeProxy::mousePressEvent(QMouseEvent *event)
{
    Relay(MousePress, event->pos(), event->button(), event->modifiers());
}

void TIeProxy::mouseReleaseEvent(QMouseEvent *event)
{
    Relay(MouseRelease, event->pos(), event->button(), event->modifiers());
}

void TIeProxy::mouseMoveEvent(QMouseEvent *event)
{
    Relay(MouseMove, event->pos(), Qt::NoButton, event->modifiers());
}

void TIeProxy::keyPressEvent(QKeyEvent *event)
{
    Relay(KeyPress, QPoint(), event->key(), event->modifiers(), event->text());
}

void TIeProxy::keyReleaseEvent(QKeyEvent *event)
{
    Relay(KeyRelease, QPoint(), event->key(), event->modifiers(), event->text());
}

void TIeProxy::contextMenuEvent(QContextMenuEvent *event)
{
    Relay(ContextClick, event->pos(), 0, event->modifiers());
}

void TIeProxy::Load(const QString &address)
{
    ScriptDialogs.Reset();
    if (!m_view)
        Attach();
    const QUrl url = AddressToUrl(address);
    m_browserLoad = url;
    if (m_host && m_view)
        m_host->Send(TWriter(IeWire::Load, m_view) << url.toString(QUrl::FullyEncoded));
}

void TIeProxy::GoBack()
{
    if (m_host && m_view)
        m_host->Send(TWriter(Back, m_view));
}

void TIeProxy::GoForward()
{
    if (m_host && m_view)
        m_host->Send(TWriter(Forward, m_view));
}

void TIeProxy::Reload()
{
    // A crashed page comes back in a new process, at the address it last showed.
    if (!m_view) {
        Load(m_address);
        return;
    }
    if (m_host)
        m_host->Send(TWriter(IeWire::Reload, m_view));
}

void TIeProxy::StopLoading()
{
    if (m_host && m_view)
        m_host->Send(TWriter(Stop, m_view));
}

QByteArray TIeProxy::Call(TMessage message, const std::function<void(TWriter &)> &fields)
{
    if (!m_host || !m_view)
        return {};
    const quint32 serial = m_host->NewSerial();
    TWriter request(message, m_view);
    request << serial;
    if (fields)
        fields(request);
    return m_host->Call(request, serial);
}

QVariant TIeProxy::RunScript(const QString &script)
{
    const QByteArray reply = Call(IeWire::RunScript, [&](TWriter &request) { request << script; });
    if (reply.isEmpty())
        return {};
    TReader result(reply);
    quint32 serial = 0;
    result >> serial;
    QVariant value;
    return ReadScriptValue(result.Stream(), &value) && result.Complete() ? value : QVariant();
}

void TIeProxy::FindText(const QString &text, bool forward, bool matchCase,
                        std::function<void(int matches)> done)
{
    const QByteArray reply = Call(Find, [&](TWriter &request) { request << text << forward << matchCase; });
    TReader result(reply);
    quint32 serial = 0;
    bool found = false;
    result >> serial >> found;
    if (done)
        done(!reply.isEmpty() && result.Complete() && found ? -1 : 0);
}

void TIeProxy::StopFinding()
{
    if (m_host && m_view)
        m_host->Send(TWriter(StopFind, m_view));
}

QString TIeProxy::PageMarkup() const
{
    const QByteArray reply = const_cast<TIeProxy *>(this)->Call(Markup, {});
    TReader result(reply);
    quint32 serial = 0;
    QString markup;
    result >> serial >> markup;
    return !reply.isEmpty() && result.Complete() ? markup : QString();
}

QImage TIeProxy::PagePicture(int maxSide)
{
    const QByteArray reply = Call(Picture, [&](TWriter &request) { request << qint32(maxSide); });
    TReader result(reply);
    quint32 serial = 0;
    result >> serial;
    QImage picture;
    if (reply.isEmpty() || !ReadImage(result.Stream(), &picture, maxSide, MaxPicturePixels) ||
        !result.Complete())
        return QImage();
    return picture;
}

// The page is drawn into page pictures by its process and painted here onto the printer, so no
// printer or print file of the process is ever read.
void TIeProxy::Print(QPrinter &printer)
{
    const QRectF inches = printer.pageRect(QPrinter::Inch);
    const QSize pageSize(qMax(1, int(inches.width() * kPrintDpi)), qMax(1, int(inches.height() * kPrintDpi)));
    const QByteArray reply = Call(PrintPages, [&](TWriter &request) {
        request << qint32(pageSize.width()) << qint32(pageSize.height()) << qint32(inches.width() * kCssDpi);
    });
    TReader counted(reply);
    quint32 serial = 0;
    qint32 count = 0;
    counted >> serial >> count;
    if (reply.isEmpty() || !counted.Complete() || count < 1)
        return;
    QPainter painter;
    const int maxSide = qMax(pageSize.width(), pageSize.height());
    for (int index = 0; index < qMin(count, kMaxPrintedPages); ++index) {
        const QByteArray page = Call(PrintPage, [index](TWriter &request) { request << qint32(index); });
        TReader result(page);
        result >> serial;
        QImage image;
        if (page.isEmpty() || !ReadImage(result.Stream(), &image, maxSide, qint64(maxSide) * maxSide) ||
            !result.Complete() || image.isNull())
            break;
        if (index == 0 ? !painter.begin(&printer) : !printer.newPage())
            break;
        const QRect target = printer.pageRect(QPrinter::DevicePixel).toRect();
        painter.drawImage(QRect(QPoint(0, 0), target.size()), image);
    }
    if (painter.isActive())
        painter.end();
}

bool TIeProxy::Handle(TReader &message)
{
    switch (message.Message()) {
    case Window: {
        quint64 window = 0;
        message >> window;
        if (!message.Complete())
            return false;
        Embed(window);
        return true;
    }
    case Title: {
        QString title;
        message >> title;
        if (!message.Complete())
            return false;
        m_title = title;
        emit TitleChanged(title);
        return true;
    }
    case Icon: {
        QImage image;
        if (!ReadImage(message.Stream(), &image, MaxIconSide, qint64(MaxIconSide) * MaxIconSide) ||
            !message.Complete())
            return false;
        m_icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
        emit IconChanged();
        return true;
    }
    case IeWire::Address: {
        QString address;
        message >> address;
        if (!message.Complete())
            return false;
        m_address = address;
        return true;
    }
    case Loading: {
        bool loading = false;
        QString address;
        message >> loading >> address;
        if (!message.Complete())
            return false;
        m_loading = loading;
        m_address = address;
        if (loading)
            m_fieldEdited = false;
        emit LoadingStateChanged(loading);
        if (!loading)
            emit DocumentComplete(address);
        return true;
    }
    case Status: {
        QString text;
        message >> text;
        if (!message.Complete())
            return false;
        emit StatusText(text);
        return true;
    }
    case CloseRequest:
        if (!message.Complete())
            return false;
        emit CloseRequested();
        return true;
    case Download: {
        QString url;
        QString name;
        qint64 size = 0;
        message >> url >> name >> size;
        if (!message.Complete())
            return false;
        // Handed to the download queue as any page's request: web addresses only, a bare name.
        if (WebAddress(url).isValid())
            emit DownloadRequested(url, QFileInfo(name).fileName(), qMax<qint64>(0, size));
        return true;
    }
    case ContextMenu: {
        qint32 x = 0;
        qint32 y = 0;
        QString link;
        QString image;
        quint32 enabled = 0;
        message >> x >> y >> link >> image >> enabled;
        if (!message.Complete())
            return false;
        ShowMenu(QPoint(x, y), WebAddress(link), WebAddress(image), enabled);
        return true;
    }
    case Key: {
        qint32 type = 0;
        qint32 key = 0;
        qint32 modifiers = 0;
        bool autoRepeat = false;
        message >> type >> key >> modifiers >> autoRepeat;
        if (!message.Complete() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
            return false;
        emit ShortcutKey(
            QKeyEvent(QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat));
        return true;
    }
    case FocusLeaves: {
        bool forward = true;
        message >> forward;
        if (!message.Complete())
            return false;
        if (PageWindowShown())
            LeavePage(forward);
        return true;
    }
    case FieldEdited:
        if (!message.Complete())
            return false;
        m_fieldEdited = true;
        return true;
    case OpenExternal: {
        QString text;
        message >> text;
        if (!message.Complete())
            return false;
        // Another program's address goes to the desktop only when the user agrees.
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !IsWebScheme(url) && AllowOpeningExternally(url))
            QDesktopServices::openUrl(url);
        return true;
    }
    default: return false;
    }
}

// The browser's menu for the page: the page's commands go back to it, a link or an image to the
// main window.
void TIeProxy::ShowMenu(const QPoint &at, const QUrl &link, const QUrl &image, quint32 enabled)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto about = [this, menu](TContextCommand command, const QUrl &url) {
        QAction *item = menu->addAction(ContextCommandCaption(command));
        connect(item, &QAction::triggered, this,
                [this, command, url] { emit ContextCommand(command, url.toString(QUrl::FullyEncoded)); });
    };
    if (link.isValid()) {
        about(CmdOpenLinkInNewTab, link);
        about(CmdCopyLinkAddress, link);
        menu->addSeparator();
    }
    const auto add = [this, menu, enabled](TContextCommand command, TPageAction action) {
        QAction *item = menu->addAction(ContextCommandCaption(command));
        item->setEnabled(enabled & (1u << action));
        connect(item, &QAction::triggered, this, [this, action] {
            if (m_host && m_view)
                m_host->Send(TWriter(PageAction, m_view) << qint32(action));
        });
    };
    add(CmdBack, ActionBack);
    add(CmdForward, ActionForward);
    add(CmdRefresh, ActionReload);
    menu->addSeparator();
    add(CmdCut, ActionCut);
    add(CmdCopy, ActionCopy);
    add(CmdPaste, ActionPaste);
    add(CmdSelectAll, ActionSelectAll);
    if (image.isValid()) {
        menu->addSeparator();
        about(CmdOpenImageInNewTab, image);
    }
    menu->popup(mapToGlobal(at));
}

bool TIeProxy::Ask(quint32 serial, TQuestion kind, TReader &message)
{
    switch (kind) {
    case IeWire::Navigation: return Navigation(serial, message);

    case Alert:
    case Confirm:
    case Prompt: return ScriptDialog(serial, kind, message);
    case NewWindow: {
        bool fromLink = false;
        message >> fromLink;
        if (!message.Complete())
            return false;
        const QPointer<TIeHost> host = m_host;
        TIeEngine *target = NewWindowHandler ? NewWindowHandler(fromLink) : nullptr;
        auto *proxy = qobject_cast<TIeProxy *>(target);
        const qint32 view = proxy && proxy->m_host == host ? proxy->m_view : 0;
        if (host)
            host->Answer(serial, [view](TWriter &answer) { answer << view; });
        return true;
    }
    default: return false;
    }
}

// The browser decides which top-level addresses the page shows; it warns of unsafe sites and
// hands any other web address to the other engine.
bool TIeProxy::Navigation(quint32 serial, TReader &message)
{
    QString address;
    bool claimedByBrowser = false;
    bool userNavigation = false;
    bool inDialog = false;
    message >> address >> claimedByBrowser >> userNavigation >> inDialog;
    if (!message.Complete())
        return false;
    const QUrl url(address);
    // A page's dialog shows listed pages only; the tab stays as it is.
    if (inDialog) {
        const bool show =
            IsHttpScheme(url) && ShowsAddress && ShowsAddress(url) && !(WarnsBefore && WarnsBefore(url));
        if (m_host)
            m_host->Answer(serial, [show](TWriter &answer) { answer << show; });
        return true;
    }
    // The process's word that the browser asked for this address is checked against what it did.
    const bool byBrowser = claimedByBrowser && url == m_browserLoad;
    m_browserLoad.clear();
    bool show = false;
    if (IsHttpScheme(url) && ShowsAddress && ShowsAddress(url)) {
        if (WarnsBefore && WarnsBefore(url)) {
            QMetaObject::invokeMethod(
                this, [this, url] { WarnOfUnsafeSite(url); }, Qt::QueuedConnection);
        } else {
            TUnsafeSiteWarning::Close(m_warning);
            if (userNavigation)
                ScriptDialogs.Reset();
            show = true;
        }
    } else if (IsHttpScheme(url) || byBrowser) {
        const QString leaving = url.toString(QUrl::FullyEncoded);
        QMetaObject::invokeMethod(
            this, [this, leaving] { emit NavigationLeaves(leaving); }, Qt::QueuedConnection);
    }
    if (m_host)
        m_host->Answer(serial, [show](TWriter &answer) { answer << show; });
    return true;
}

bool TIeProxy::ScriptDialog(quint32 serial, TQuestion kind, TReader &message)
{
    QString text;
    QString defaultValue;
    message >> text;
    if (kind == Prompt)
        message >> defaultValue;
    if (!message.Complete())
        return false;
    const QPointer<TIeHost> host = m_host;
    const QPointer<TIeProxy> self(this);
    bool ok = false;
    QString typed;
    if (kind == Alert) {
        ScriptDialogs.ShowMessage(text, MB_OK);
    } else if (kind == Confirm) {
        ok = ScriptDialogs.ShowMessage(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    } else if (!ScriptDialogs.Blocked()) {
        ScriptDialogs.Opening();
        QInputDialog input(this);
        input.setWindowTitle(QStringLiteral("Lumetta"));
        input.setLabelText(text);
        input.setTextValue(defaultValue);
        // The label shows the page's text as it is.
        if (auto *label = input.findChild<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        ok = input.exec() == QDialog::Accepted;
        typed = input.textValue();
        if (self)
            ScriptDialogs.Closed();
    }
    if (host)
        host->Answer(serial, [&](TWriter &answer) {
            if (kind == Confirm)
                answer << ok;
            else if (kind == Prompt)
                answer << ok << typed;
        });
    return true;
}

// The page's window would cover any widget of the browser: it steps aside while the warning lives.
void TIeProxy::WarnOfUnsafeSite(const QUrl &url)
{
    TUnsafeSiteWarning::Show(m_warning, this, url, [this, url] { GoOnDespiteWarning(url); });
    if (m_container) {
        m_container->hide();
        connect(m_warning, &QObject::destroyed, m_container, [container = m_container] {
            if (container)
                container->show();
        });
    }
}
