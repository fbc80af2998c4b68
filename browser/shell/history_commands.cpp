// History, closed pages, the page log and its restore bar, as the main window uses them.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/profile_slot.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favicon.h"
#include "browser/favorites_history/form_manage_history.h"
#include "browser/favorites_history/history.h"
#include "browser/favorites_history/history_recorder.h"
#include "browser/favorites_history/page_log.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "browser/store/config.h"
#include "browser/store/history_text_indexer.h"
#include "browser/store/store_writer.h"
#include "common/qrn_const.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

void TFormMain::RecordVisit(TEngine *engine, const QString &title)
{
    // The browser's own pages are no visits.
    if (QUrl(engine->Address()).scheme() == QLatin1String(InternalScheme))
        return;
    if (HistoryRecorder)
        HistoryRecorder->Visit(engine, engine->Address(), title);
    RequestTabFavicon(engine);
}

// The index work reads the whole history: it waits until the first page no longer competes.
void TFormMain::StartHistoryTextIndex()
{
    if (!HistoryTextIndexer && History && !Closing)
        HistoryTextIndexer = std::make_unique<THistoryTextIndexer>(m_db);
}

// The icon the engine has for the page; the usual places of the site only when it names none.
void TFormMain::RequestTabFavicon(TEngine *engine)
{
    const QString address = engine->Address();
    QIcon icon;
    QString iconUrl;
    if (auto *chromium = qobject_cast<TChromiumEngine *>(engine->View())) {
        icon = chromium->PageIcon();
        iconUrl = chromium->PageIconUrl().toString(QUrl::FullyEncoded);
    } else if (auto *ie = qobject_cast<TIeEngine *>(engine->View())) {
        icon = ie->PageIcon();
    }
    // An icon the engine named but has not loaded yet arrives with its icon change.
    if (!StoreEngineFavicon(address, icon, FaviconOfTab, this) && iconUrl.isEmpty())
        RequestFavicon(address, FaviconOfTab, this);
}

void TFormMain::FaviconChange(TEngine *engine, const QIcon &icon)
{
    TBrowserTab *tab = Closing ? nullptr : TabOfEngine(engine->View());
    if (tab && VisibleEngine(tab) == engine)
        StoreEngineFavicon(engine->Address(), icon, FaviconOfTab, this);
}

void TFormMain::RecordClosedPage(const TBrowserTab &tab)
{
    if (!History)
        return;
    const TEngine *engine = VisibleEngine(&tab);
    const THistoryInfo closed{QString(), tab.Sheet->Caption, engine ? engine->Address() : QString(), 0, true};
    HistoryRecorder->RecordClosed(engine, closed);
    ClosedPages = History->GetClosedHistory();
    ClosedPagesLoaded = true;
    ClosedPagePosition = 0;
}

void TFormMain::ReopenClosedTab()
{
    if (!History || ClosedPagePosition >= 10)
        return;
    if (!ClosedPagesLoaded) {
        ClosedPages = History->GetClosedHistory();
        ClosedPagesLoaded = true;
    }
    if (ClosedPagePosition < ClosedPages.size())
        OpenTab(ClosedPages.at(ClosedPagePosition++).site_url, KernelChromium, false);
}

void TFormMain::OpenHistoryWindow()
{
    if (!History)
        return;
    if (m_historyWindow) {
        m_historyWindow->raise();
        m_historyWindow->activateWindow();
        return;
    }
    TFormManageHistory window(this, *History, this);
    m_historyWindow = &window;
    window.exec();
}

namespace
{
QList<TTabPageAddress> OpenPages(const TPageControl *strip)
{
    QList<TTabPageAddress> pages;
    for (int i = 0; i < strip->PageCount(); ++i) {
        const TTabSheet *page = strip->Page(i);
        pages.append({page->Strip.Address, page->Strip.OptionsFlag == 1});
    }
    return pages;
}
} // namespace

void TFormMain::SavePageLog()
{
    if (!PageLog)
        return;
    if (PageLogKeeper)
        PageLogKeeper->Stop();
    StoreWriter->Flush();
    // The pages of a crashed run stay until the user has answered the offer to restore them.
    if (m_afterUncleanExit && !PanelConfirm->isHidden())
        return;
    PageLog->ReplacePages(PagesToLog(OpenPages(FrameBrowser1->PageControl1)));
}

// While the browser runs the log follows the open pages, so a crash still offers them; the
// previous run's log stays while the offer to restore it is open.
void TFormMain::KeepPageLog()
{
    if (!PageLog)
        return;
    PageLogKeeper =
        std::make_unique<TPageLogKeeper>(*PageLog, *StoreWriter, [this]() -> std::optional<QStringList> {
            if (!PanelConfirm->isHidden())
                return std::nullopt;
            return PagesToLog(OpenPages(FrameBrowser1->PageControl1));
        });
    PageLogKeeper->Start();
}

void TFormMain::OfferRestore()
{
    // Only pages of windows that no longer run: a running window keeps its own.
    if ((m_config->StartPage == 0 || m_afterUncleanExit) && PageLog &&
        !PageLog->GetEndedPages(m_profileSlot->RunningSlots()).isEmpty()) {
        LabelConfirm->setText(QStringLiteral("是否恢复上次访问记录？"));
        PanelConfirm->show();
        PanelConfirm->raise();
    }
}

void TFormMain::RestoreLastPages()
{
    const QList<int> running = m_profileSlot->RunningSlots();
    const QList<TPageInfo> pages = PageLog ? PageLog->GetEndedPages(running) : QList<TPageInfo>();
    // They are this window's pages now: its own list has them from here on.
    if (PageLog)
        PageLog->ForgetEndedPages(running);
    for (int i = 0; i < pages.size() && !Closing; ++i) {
        // An IE tab may keep a parked, hidden Chromium engine: the page would load unseen there.
        TBrowserTab *tab = CurrentTab();
        if (i == 0 && tab && tab->Kernel == KernelChromium && tab->Browser) {
            NavigateCurrentTab(pages.at(i).url);
            tab->Sheet->Strip.Address = pages.at(i).url;
        } else
            OpenInNewTab(pages.at(i).url, KernelChromium);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    PanelConfirm->hide();
}
