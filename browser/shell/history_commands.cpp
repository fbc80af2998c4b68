// History, closed pages, the page log and its restore bar, as the main window uses them.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favicon.h"
#include "browser/favorites_history/form_manage_history.h"
#include "browser/favorites_history/history.h"
#include "browser/favorites_history/page_log.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "browser/store/config.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

void TFormMain::RecordVisit(TEngine *engine, const QString &title)
{
    const QString address = engine->Address();
    if (History)
        History->AddHistory({QString(), title, address, 0, false});
    if (address.toLower() != QLatin1String("about:blank"))
        RequestFavicon(address, FaviconOfTab, this);
}

void TFormMain::RecordClosedPage(const TBrowserTab &tab)
{
    if (!History)
        return;
    const TEngine *engine = VisibleEngine(&tab);
    History->AddHistory({QString(), tab.Sheet->Caption, engine ? engine->Address() : QString(), 0, true});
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

void TFormMain::SavePageLog()
{
    if (!PageLog)
        return;
    QList<TTabPageAddress> pages;
    const TPageControl *strip = FrameBrowser1->PageControl1;
    for (int i = 0; i < strip->PageCount(); ++i) {
        const TTabSheet *page = strip->Page(i);
        pages.append({page->Strip.Address, page->Strip.OptionsFlag == 1});
    }
    PageLog->ClearPages();
    PageLog->SavePages(PagesToLog(pages));
}

void TFormMain::OfferRestore()
{
    if (m_config->StartPage == 0 && PageLog && PageLog->GetPageCount() > 0) {
        LabelConfirm->setText(QStringLiteral("是否恢复上次访问记录？"));
        PanelConfirm->show();
        PanelConfirm->raise();
    }
}

void TFormMain::RestoreLastPages()
{
    const QList<TPageInfo> pages = PageLog ? PageLog->GetPages() : QList<TPageInfo>();
    for (int i = 0; i < pages.size() && !Closing; ++i) {
        // An IE tab may keep a parked, hidden Chromium engine: the page would load unseen there.
        TBrowserTab *tab = CurrentTab();
        if (i == 0 && tab && tab->Kernel == KernelChromium && tab->Browser)
            NavigateCurrentTab(pages.at(i).url);
        else
            OpenInNewTab(pages.at(i).url, KernelChromium);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    PanelConfirm->hide();
}
