/*
 * Puts a QWebEngineView holding a TChromiumPage inside the engine widget and turns their signals
 * into the engine's own, adding lifecycle control, find, a context menu and developer tools.
 * Hiding records the scroll position in m_leftAt; a later discard marks it to be restored by a
 * script once the reloaded page finishes. Park hides the view and loads about:blank; the finish of
 * that load queues DiscardIfParked, which discards the page only while it is still hidden, idle
 * and blank, and showing the view cancels the park. Load, GoBack, GoForward and Reload first end a
 * renderer held by endless script dialogs.
 */
#include "browser/engines/chromium/chromium_view.h"

#include "browser/engines/chromium/chromium_page.h"

#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineContextMenuData>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

// m_scriptDialogs is declared before m_view and m_page, so it is built before the page takes a
// reference to it; the page is a child of the view and is destroyed with it.
TChromiumView::TChromiumView(QWebEngineProfile *profile, QWidget *parent)
    : TChromiumEngine(parent), m_view(new QWebEngineView(this)),
      m_page(new TChromiumPage(profile, m_scriptDialogs, m_view))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the engine widget goes on to the web view.
    setFocusProxy(m_view);
    m_view->setPage(m_page);
    // A custom policy stops the engine's own menu, so ShowContextMenu builds the browser's menu
    // instead.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Pages that declare no character set are read as gb2312.
    m_page->settings()->setDefaultTextEncoding(QStringLiteral("gb2312"));
    connect(m_view, &QWidget::customContextMenuRequested, this, &TChromiumView::ShowContextMenu);
    connect(m_view, &QWebEngineView::urlChanged, this, &TChromiumEngine::AddressChanged);
    connect(m_view, &QWebEngineView::titleChanged, this, &TChromiumEngine::TitleChanged);
    connect(m_view, &QWebEngineView::iconChanged, this, &TChromiumEngine::IconChanged);
    // m_loading is what IsLoading reports and what DiscardIfParked checks.
    connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        emit LoadingStateChanged(true);
    });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // FailurePage may be unset; an empty page from it keeps the engine's own error page, and
        // ReplaceErrorPage only writes over that error page.
        if (!ok && FailurePage) {
            const QString page = FailurePage(m_page->url());
            if (!page.isEmpty())
                ReplaceErrorPage(m_page, page);
        }
        m_loading = false;
        // The flag is cleared first so only the first load after a discard scrolls; the script
        // runs in the browser's own world, e.g. "scrollTo(0, 1200)".
        if (m_scrollAfterReload) {
            m_scrollAfterReload = false;
            m_page->runJavaScript(QStringLiteral("scrollTo(%1, %2)").arg(m_leftAt.x()).arg(m_leftAt.y()),
                                  QWebEngineScript::ApplicationWorld);
        }
        emit LoadingStateChanged(false);
        // Not from inside the engine's own report: discarding replaces the page's contents.
        if (m_parked)
            QMetaObject::invokeMethod(this, &TChromiumView::DiscardIfParked, Qt::QueuedConnection);
    });
    connect(m_page, &QWebEnginePage::linkHovered, this, &TChromiumEngine::StatusText);
    // The count arrives before the find's own answer, where FindText reads it.
    connect(m_page, &QWebEnginePage::findTextFinished, this,
            [this](const QWebEngineFindTextResult &result) { m_lastFindMatches = result.numberOfMatches(); });
    // m_fieldEdited keeps the page loaded through MustStayLoaded until the next main-frame
    // navigation.
    connect(m_page, &TChromiumPage::FieldEdited, this, [this] { m_fieldEdited = true; });
    connect(m_page, &TChromiumPage::DownloadStarted, this, &TChromiumEngine::DownloadStarted);
    connect(m_page, &TChromiumPage::NavigationStarting, this, [this] {
        // Each main-frame navigation forgets earlier typing and closes any unsafe-site warning
        // still shown.
        m_fieldEdited = false;
        TUnsafeSiteWarning::Close(m_warning);
        emit NavigationStarting();
    });
    // With WarnsBefore unset no address is held.
    m_page->HoldsAddress = [this](const QUrl &url) { return WarnsBefore && WarnsBefore(url); };
    // Not from inside the engine's question: the warning is a widget over the view.
    connect(
        m_page, &TChromiumPage::UnsafeAddressHeld, this,
        [this](const QUrl &url) {
            // The warning's go-on action is given the held address itself.
            TUnsafeSiteWarning::Show(m_warning, this, url, [this, url] { GoOnDespiteWarning(url); });
        },
        Qt::QueuedConnection);
    connect(m_page, &TChromiumPage::PopupRequested, this, &TChromiumEngine::PopupRequested);
    connect(m_page, &QWebEnginePage::authenticationRequired, this, &TChromiumEngine::AuthenticationRequired);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &TChromiumEngine::CloseRequested);
}

// The page may report a cancelled load while it is torn down with the view.
TChromiumView::~TChromiumView()
{
    // Ends a renderer still stuck in dialogs and closes developer tools before the connections are
    // cut.
    m_page->EndEndlessDialogs();
    CloseDevTools();
    m_page->disconnect(this);
    m_view->disconnect(this);
    disconnect();
}

void TChromiumView::Load(const QString &address)
{
    m_page->EndEndlessDialogs();
    // Resetting the guard lets the new page's dialogs be shown afresh.
    m_scriptDialogs.Reset();
    m_view->load(AddressToUrl(address));
}

QString TChromiumView::Address() const
{
    const QUrl current = m_page->url();
    // An empty address reads as about:blank; any other comes back fully encoded, so a space shows
    // as "%20".
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString(QUrl::FullyEncoded);
}

QString TChromiumView::PageTitle() const
{
    return m_page->title();
}

void TChromiumView::GoBack()
{
    m_page->EndEndlessDialogs();
    m_view->back();
}

void TChromiumView::GoForward()
{
    m_page->EndEndlessDialogs();
    m_view->forward();
}

void TChromiumView::Reload()
{
    m_page->EndEndlessDialogs();
    m_view->reload();
}

void TChromiumView::StopLoading()
{
    m_view->stop();
}

TLifecycle TChromiumView::Lifecycle() const
{
    // Any engine state other than Frozen or Discarded counts as Active.
    switch (m_page->lifecycleState()) {
    case QWebEnginePage::LifecycleState::Frozen: return TLifecycle::Frozen;
    case QWebEnginePage::LifecycleState::Discarded: return TLifecycle::Discarded;
    default: return TLifecycle::Active;
    }
}

void TChromiumView::SetLifecycle(TLifecycle state)
{
    // Nothing happens when the state is already set, and a visible page is only ever made Active,
    // never frozen or discarded.
    if (state == Lifecycle() || (state != TLifecycle::Active && m_page->isVisible()))
        return;
    // A page left at (0, 0) gives a null m_leftAt and is not scrolled after reloading.
    if (state == TLifecycle::Discarded)
        m_scrollAfterReload = !m_leftAt.isNull();
    // The table is indexed by int(state), so TLifecycle's values must run Active, Frozen,
    // Discarded from 0.
    static const QWebEnginePage::LifecycleState engineState[] = {QWebEnginePage::LifecycleState::Active,
                                                                 QWebEnginePage::LifecycleState::Frozen,
                                                                 QWebEnginePage::LifecycleState::Discarded};
    m_page->setLifecycleState(engineState[int(state)]);
}

bool TChromiumView::MustStayLoaded() const
{
    // Typing since the last navigation, or recent sound, keeps the page from being frozen or
    // discarded.
    return m_fieldEdited || m_page->recentlyAudible();
}

void TChromiumView::Park()
{
    // Set before loading about:blank, so that load's finish queues DiscardIfParked; Load also ends
    // any endless dialogs.
    m_parked = true;
    hide();
    Load(QStringLiteral("about:blank"));
}

void TChromiumView::DiscardIfParked()
{
    // Checked again when the queued call runs, since the view may have been shown or another load
    // started in between.
    if (m_parked && !isVisible() && !m_loading && m_page->url() == QUrl(QStringLiteral("about:blank")))
        m_page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void TChromiumView::showEvent(QShowEvent *event)
{
    // Showing cancels the park, so a discard still queued does nothing.
    m_parked = false;
    TChromiumEngine::showEvent(event);
}

// Read while the page still runs: a frozen or discarded page answers no script.
void TChromiumView::hideEvent(QHideEvent *event)
{
    TChromiumEngine::hideEvent(event);
    // The answer comes back later; the guard drops it if the view is gone, and only a two-item
    // list such as [0, 1200] sets m_leftAt to (0, 1200).
    QPointer<TChromiumView> self(this);
    m_page->runJavaScript(QStringLiteral("[scrollX, scrollY]"), QWebEngineScript::ApplicationWorld,
                          [self](const QVariant &position) {
                              const QVariantList xy = position.toList();
                              if (self && xy.size() == 2)
                                  self->m_leftAt = QPoint(xy[0].toInt(), xy[1].toInt());
                          });
}

QIcon TChromiumView::PageIcon() const
{
    return m_page->icon();
}

QUrl TChromiumView::PageIconUrl() const
{
    return m_page->iconUrl();
}

double TChromiumView::ZoomFactor() const
{
    return m_page->zoomFactor();
}

void TChromiumView::SetZoomFactor(double factor)
{
    m_page->setZoomFactor(factor);
}

void TChromiumView::FindText(const QString &text, bool forward, bool matchCase,
                             std::function<void(int matches)> done)
{
    QWebEnginePage::FindFlags flags;
    if (!forward)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase)
        flags |= QWebEnginePage::FindCaseSensitively;
    // A changed letter-case rule needs a new search.
    if (m_finding && m_findMatchCase != matchCase)
        m_page->findText(QString());
    m_finding = true;
    m_findMatchCase = matchCase;
    QPointer<TChromiumView> view(this);
    // A found text whose count came back as 0 still reports 1 match; not found reports 0; nothing
    // is reported once the view is gone.
    m_page->findText(text, flags, [view, done = std::move(done)](bool found) {
        if (view && done)
            done(found ? std::max(view->m_lastFindMatches, 1) : 0);
    });
}

void TChromiumView::StopFinding()
{
    // An empty search ends the engine's find.
    m_page->findText(QString());
    // Stopping leaves the last match selected; the page drops it after that.
    m_page->runJavaScript(QStringLiteral("window.getSelection().removeAllRanges();"));
}

void TChromiumView::RequestSource(const std::function<void(const QString &, const QString &)> &done)
{
    QPointer<QWebEnginePage> page(m_page);
    // Two steps: the document's character set is read first, then the HTML, and done gets both,
    // e.g. (html, "UTF-8"); if the page is gone by then, done is never called.
    m_page->runJavaScript(QStringLiteral("document.characterSet"), [page, done](const QVariant &set) {
        if (page)
            page->toHtml([done, encoding = set.toString()](const QString &html) { done(html, encoding); });
    });
}

void TChromiumView::Print(QPrinter &printer, const std::function<void()> &done)
{
    // done is called whatever the print result.
    m_page->print(&printer, [done](bool) { done(); });
}

QWidget *TChromiumView::OpenDevTools(QWidget *parent)
{
    // Only one tools view exists at a time; the new one belongs to the caller's parent, and its
    // page belongs to it.
    CloseDevTools();
    m_devTools = new QWebEngineView(parent);
    auto *toolsPage = new QWebEnginePage(m_page->profile(), m_devTools);
    m_devTools->setPage(toolsPage);
    m_page->setDevToolsPage(toolsPage);
    return m_devTools;
}

void TChromiumView::CloseDevTools()
{
    if (!m_devTools)
        return;
    // The page is detached from its tools page before that view is deleted; the QPointer then
    // reads null.
    m_page->setDevToolsPage(nullptr);
    delete m_devTools.data();
}

void TChromiumView::AllowScriptWindows(bool allowed)
{
    QWebEngineSettings *settings = m_page->settings();
    // The setting is only written when it changes.
    if (settings->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows) != allowed)
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

QMenu *TChromiumView::CreateContextMenu(const QUrl &linkUrl, const QUrl &imageUrl, bool editable,
                                        int editFlags)
{
    // The menu deletes itself once closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString link = linkUrl.toString(QUrl::FullyEncoded);
    const QString image = imageUrl.toString(QUrl::FullyEncoded);
    // An action made this way only emits ContextCommand with its argument for the browser to carry
    // out; each action also carries its command as data.
    const auto about = [this, menu](TContextCommand command, const QString &argument) {
        QAction *action = menu->addAction(ContextCommandCaption(command));
        action->setData(command);
        connect(action, &QAction::triggered, this,
                [this, command, argument] { emit ContextCommand(command, argument); });
        return action;
    };
    // Items without their own handler go to the browser with the image address as argument, empty
    // when no image lies under the pointer.
    const auto add = [this, menu, image, about](TContextCommand command, const std::function<void()> &own) {
        if (!own)
            return about(command, image);
        QAction *action = menu->addAction(ContextCommandCaption(command));
        action->setData(command);
        connect(action, &QAction::triggered, this, own);
        return action;
    };
    if (!link.isEmpty()) {
        about(CmdOpenLinkInNewTab, link);
        about(CmdCopyLinkAddress, link);
        menu->addSeparator();
    }
    const auto pageAction = [this](QWebEnginePage::WebAction action) {
        return [this, action] { m_page->triggerAction(action); };
    };
    // Back and Forward are enabled only as the page's history allows.
    add(CmdBack, [this] {
        GoBack();
    })->setEnabled(m_page->history()->canGoBack());
    add(CmdForward, [this] {
        GoForward();
    })->setEnabled(m_page->history()->canGoForward());
    menu->addSeparator();
    add(CmdPrint, nullptr);
    add(CmdViewSource, nullptr);
    menu->addSeparator();
    add(CmdRefresh, [this] { Reload(); });
    add(CmdSelectAll, pageAction(QWebEnginePage::SelectAll));
    add(CmdCut, pageAction(QWebEnginePage::Cut));
    add(CmdCopy, pageAction(QWebEnginePage::Copy));
    // Editing commands appear only in an editable field, each enabled by its bit in editFlags.
    if (editable) {
        const auto can = [editFlags](QWebEngineContextMenuData::EditFlag flag) {
            return (editFlags & flag) != 0;
        };
        add(CmdPaste, pageAction(QWebEnginePage::Paste))
            ->setEnabled(can(QWebEngineContextMenuData::CanPaste));
        add(CmdDelete, [this] {
            m_page->runJavaScript(QStringLiteral("document.execCommand('delete')"));
        })->setEnabled(can(QWebEngineContextMenuData::CanDelete));
        menu->addSeparator();
        add(CmdUndo, pageAction(QWebEnginePage::Undo))
            ->setEnabled(can(QWebEngineContextMenuData::CanUndo));
        add(CmdRedo, pageAction(QWebEnginePage::Redo))
            ->setEnabled(can(QWebEngineContextMenuData::CanRedo));
    }
    menu->addSeparator();
    add(CmdAddFavorite, nullptr);
    add(CmdSavePage, nullptr);
    // Image commands appear only when an image lies under the pointer.
    if (!imageUrl.isEmpty()) {
        menu->addSeparator();
        add(CmdSaveImage, nullptr);
        add(CmdCopyImageAddress, nullptr);
        add(CmdOpenImageInNewTab, nullptr);
    }
    menu->addSeparator();
    add(CmdInspect, nullptr);
    return menu;
}

void TChromiumView::ShowContextMenu(const QPoint &pos)
{
    const QWebEngineContextMenuData &data = m_page->contextMenuData();
    // An invalid menu record gives no link, no image and no editing, and edit flags are passed
    // only for an editable field.
    const bool image = data.isValid() && data.mediaType() == QWebEngineContextMenuData::MediaTypeImage;
    const bool editable = data.isValid() && data.isContentEditable();
    const QUrl link = data.isValid() ? data.linkUrl() : QUrl();
    CreateContextMenu(link, image ? data.mediaUrl() : QUrl(), editable, editable ? int(data.editFlags()) : 0)
        ->popup(m_view->mapToGlobal(pos));
}
