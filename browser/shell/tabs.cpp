// The main window's tabs: opening, switching, closing, and the engine pair of each tab.
#include "browser/engines/browser_tab.h"
#include "browser/engines/certificate_prompt.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/chromium_module.h"
#include "browser/engines/dev_tools.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/external_scheme.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/ie_proxy.h"
#include "browser/engines/tab_sheet.h"
#include "browser/services/service_endpoints.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_main.h"
#include "browser/shell/icons.h"
#include "browser/shell/page_control.h"
#include "common/global.h"
#include "common/qrn_function.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

namespace
{
// An empty page shows in either engine.
bool IsBlankAddress(const QString &address)
{
    return address.trimmed().compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0;
}
} // namespace

TBrowserTab *TFormMain::FindTab(int id) const
{
    const auto it = TabMap.find(QString::number(id));
    return it == TabMap.end() ? nullptr : it->second.get();
}

TBrowserTab *TFormMain::CurrentTab() const
{
    const TTabSheet *page = FrameBrowser1->PageControl1->ActivePage();
    return page ? FindTab(page->Tag) : nullptr;
}

TEngine *TFormMain::VisibleEngine(const TBrowserTab *tab) const
{
    if (!tab)
        return nullptr;
    if (tab->Kernel == KernelChromium)
        return tab->Browser.data();
    if (tab->Kernel == KernelIe)
        return tab->WebBrowser.data();
    return nullptr;
}

TBrowserTab *TFormMain::TabOfEngine(const QWidget *engineView) const
{
    const auto *sheet = engineView ? qobject_cast<const TTabSheet *>(engineView->parentWidget()) : nullptr;
    return sheet ? FindTab(sheet->Tag) : nullptr;
}

void TFormMain::CreateTemplatePage()
{
    // Page 0 is never shown; its record stands for the design-time tab id 1.
    TTabSheet *page = FrameBrowser1->PageControl1->AddPage();
    page->Tag = 1;
    TabMap.emplace(QStringLiteral("1"), NewTabRecord(KernelChromium, nullptr, page, nullptr));
}

TChromiumEngine *TFormMain::CreateChromiumEngine(TTabSheet *sheet)
{
    TChromiumProfile *profile = ChromiumProfile();
    if (!profile)
        return nullptr;
    TChromiumEngine *engine = profile->NewEngine(sheet);
    engine->setObjectName(QStringLiteral("crm"));
    engine->FailurePage = ServiceFailurePage;
    engine->setGeometry(sheet->EngineArea());
    ConnectChromiumEvents(engine);
    engine->show();
    return engine;
}

TIeEngine *TFormMain::CreateIeEngine(TTabSheet *sheet)
{
    TIeHost *host = IeHost();
    if (!host)
        return nullptr;
    auto *engine = new TIeProxy(*host, sheet);
    engine->setObjectName(QStringLiteral("web"));
    engine->setGeometry(sheet->EngineArea());
    ConnectIeEvents(engine);
    engine->show();
    return engine;
}

void TFormMain::OpenInNewTab(const QString &url, int kernel)
{
    OpenTab(url, kernel, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
}

void TFormMain::OpenTab(const QString &url, int kernel, bool inBackground)
{
    if (Closing)
        return;
    const QString address = url.trimmed().isEmpty() ? QStringLiteral("about:blank") : url;
    // Whoever asks, only a listed host opens in the compatibility engine (an empty tab may).
    if (!IsBlankAddress(address))
        kernel = KernelFor(address);

    TPageControl *pages = FrameBrowser1->PageControl1;
    const int index = pages->PageCount() - 1;
    TTabSheet *sheet = pages->Page(index);
    // Either engine stands in for the other when the other cannot be loaded.
    TChromiumEngine *chromium = kernel == KernelIe ? nullptr : CreateChromiumEngine(sheet);
    TIeEngine *ie = chromium ? nullptr : CreateIeEngine(sheet);
    if (!chromium && !ie && kernel == KernelIe)
        chromium = CreateChromiumEngine(sheet);
    if (!chromium && !ie)
        return;
    sheet->Caption = address;
    sheet->Tag = ++TabIdCounter;
    sheet->Strip = TTabStripRecord();
    sheet->Strip.PageIndex = index;
    // The page log keeps a page from the moment its tab opens, not only once it has loaded.
    sheet->Strip.Address = address;

    std::unique_ptr<TBrowserTab> tab;
    if (chromium) {
        chromium->Load(address);
        tab = NewTabRecord(KernelChromium, chromium, sheet, nullptr);
    } else {
        ie->Load(address);
        ie->raise();
        tab = NewTabRecord(KernelIe, nullptr, sheet, ie);
    }
    TBrowserTab *record = tab.get();
    TabMap.emplace(QString::number(TabIdCounter), std::move(tab));
    sheet->TabVisible = true;
    RelayoutEngine(record);

    AddSparePage();
    PlaceNewTabButton();
    ShowKernelIcon(record->Kernel);
    UpdateIeOnlyCaptions(record->Kernel);
    UpdateZoomCaption(record);
    // A tab opened behind leaves the address bar and the safety badge to the current tab.
    if (!inBackground) {
        pages->SetActivePageIndex(index);
        ShowAddress(QStringLiteral("about:blank"));
        UpdateSafetyIndicator(record);
    }
}

void TFormMain::NavigateCurrentTab(const QString &url)
{
    TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    if (url.toLower() == QLatin1String("about:config")) {
        OpenOptionsTab();
        return;
    }
    if (tab->Kernel == KernelOptions) {
        OpenInNewTab(url, KernelChromium);
        return;
    }
    // An address for the other engine: that engine loads it; the page being left keeps its
    // engine. Typing stores nothing: only the user's switch lists a host.
    if (!IsBlankAddress(url)) {
        const int kernel = KernelFor(url);
        if (kernel != tab->Kernel && ShowInKernel(tab, kernel, url))
            return;
    }
    VisibleEngine(tab)->Load(url);
}

int TFormMain::KernelFor(const QString &url) const
{
    return DomainKernel && DomainKernel->IsListedForIe(url) ? KernelIe : KernelChromium;
}

void TFormMain::ImageKernelClick()
{
    SwitchKernel(CurrentTab());
}

void TFormMain::SwitchKernel(TBrowserTab *tab)
{
    if (!tab || tab->Kernel == KernelOptions || !tab->Sheet)
        return;
    const int target = tab->Kernel == KernelIe ? KernelChromium : KernelIe;
    const TEngine *shown = VisibleEngine(tab);
    const QString address = shown ? shown->Address() : QStringLiteral("about:blank");
    // The compatibility engine shows web sites only: a local or internal page stays where it is.
    if (target == KernelIe && !IsBlankAddress(address) && !IsHttpScheme(QUrl(address)))
        return;
    if (!CanShowKernel(tab, target))
        return;
    // Stored first: the compatibility engine shows the address only once its host is listed.
    if (DomainKernel)
        DomainKernel->StoreKernel(address, quint8(target));
    ShowInKernel(tab, target, address);
}

bool TFormMain::CanShowKernel(const TBrowserTab *tab, int kernel)
{
    if (!tab || tab->Kernel == KernelOptions || !tab->Sheet)
        return false;
    if (kernel == KernelChromium)
        return tab->Browser || ChromiumProfile();
    return tab->WebBrowser || IeHost();
}

// Moves a tab to an engine, which loads the address (unless it shows it already); the engine
// left is parked on "about:blank". The address bar's picture follows only for the active tab.
bool TFormMain::ShowInKernel(TBrowserTab *tab, int kernel, const QString &address)
{
    if (tab && tab->Kernel == kernel)
        return true;
    // Without the other engine the tab stays where it is.
    if (!CanShowKernel(tab, kernel))
        return false;
    TTabSheet *sheet = tab->Sheet;
    const bool current = tab == CurrentTab();
    if (current) {
        FrameBrowser1->ImageKernel->setToolTip(kernel == KernelIe ? QStringLiteral("ie内核")
                                                                  : QStringLiteral("Chrome内核"));
        ShowKernelIcon(kernel);
    }
    tab->Kernel = quint8(kernel);
    TEngine *left = kernel == KernelChromium ? static_cast<TEngine *>(tab->WebBrowser.data())
                                             : static_cast<TEngine *>(tab->Browser.data());
    if (tab->Browser && kernel == KernelIe) {
        tab->Browser->Park(); // a parked Chromium engine also gives its renderer back
        CloseDevTools(*tab);
    } else if (left) {
        left->Load(QStringLiteral("about:blank"));
        left->View()->hide();
    }
    const bool created = tab->OtherEngineMissing || !VisibleEngine(tab);
    if (created) {
        if (kernel == KernelChromium)
            tab->Browser = CreateChromiumEngine(sheet);
        else
            tab->WebBrowser = CreateIeEngine(sheet);
        tab->OtherEngineMissing = false;
    }
    TEngine *engine = VisibleEngine(tab);
    engine->View()->show();
    if (created || engine->Address() != address)
        engine->Load(address);
    engine->View()->raise();
    if (current)
        UpdateIeOnlyCaptions(kernel);
    RelayoutEngine(tab);
    return true;
}

void TFormMain::ShowKernelIcon(int kernel)
{
    FrameBrowser1->ImageKernel->setPixmap(
        IconPixmap(kernel == KernelIe ? TIcon::KernelIe : TIcon::KernelChrome));
}

void TFormMain::ShowAddress(const QString &url)
{
    if (!AddressBar || !AddressBar->IsEditing())
        FrameBrowser1->EditUrl->setText(DisplayAddress(url));
    // The padlock only for a certificate that was right: never after a refused or overridden one.
    const bool secure =
        url.left(8).toLower() == QLatin1String("https://") && !HadCertificateProblem(QUrl(url));
    FrameBrowser1->ImageUrl->setPixmap(IconPixmap(secure ? TIcon::Lock : TIcon::Globe));
}

void TFormMain::UpdateIeOnlyCaptions(int kernel)
{
    const bool ie = kernel == KernelIe;
    const QString hint = QStringLiteral("（请切换到IE内核）");
    TBrowserMenu *menu = bsSkinPopupMenuBrowser1;
    menu->NPopSaveImage->setText(QStringLiteral("保存网页为图片") + (ie ? QString() : hint));
    menu->NPopPrintPreview->setText(QStringLiteral("打印预览") + (ie ? QString() : hint));
    menu->NPopPageSetup->setText(QStringLiteral("页面设置") + (ie ? QString() : hint));
}

QRect TFormMain::EngineRect(const TBrowserTab *tab) const
{
    return tab && tab->Sheet ? tab->Sheet->EngineArea() : QRect();
}

void TFormMain::RelayoutEngine(TBrowserTab *tab)
{
    if (!tab)
        return;
    tab->PendingRelayout = false;
    const QRect area = DockDevTools(*tab, EngineRect(tab));
    for (TEngine *engine :
         {static_cast<TEngine *>(tab->Browser.data()), static_cast<TEngine *>(tab->WebBrowser.data())}) {
        if (engine && engine->View() != m_fullScreenView)
            engine->View()->setGeometry(area);
    }
}

void TFormMain::MarkAllForRelayout()
{
    const TPageControl *pages = FrameBrowser1->PageControl1;
    for (int i = 1; i < pages->PageCount() - 1; ++i) {
        if (TBrowserTab *tab = FindTab(pages->Page(i)->Tag))
            tab->PendingRelayout = true;
    }
}

void TFormMain::SetLoadState(TEngine *engine, bool loaded)
{
    TBrowserTab *tab = TabOfEngine(engine->View());
    // The parked engine reports its "about:blank"; only the visible one speaks for the tab.
    if (!tab || VisibleEngine(tab) != engine)
        return;
    if (tab->Sheet == FrameBrowser1->PageControl1->ActivePage()) {
        FrameBrowser1->bsSkinSpeedButtonRefresh->setVisible(loaded);
        FrameBrowser1->bsSkinSpeedButtonStop->setVisible(!loaded);
    }
    tab->Loaded = loaded;
    if (loaded && !Closing) {
        RecordVisit(engine, engine->PageTitle());
        StartHistoryTextIndex();
    }
    FrameBrowser1->PageControl1->update();
}

void TFormMain::AddSparePage()
{
    TTabSheet *page = FrameBrowser1->PageControl1->AddPage();
    page->Tag = TabIdCounter + 1;
    UpdateTabWidth();
    PlaceNewTabButton();
}

void TFormMain::UpdateTabWidth()
{
    TPageControl *pages = FrameBrowser1->PageControl1;
    const int visible = pages->PageCount() - 2;
    if (visible <= 0)
        return;
    const int available = pages->width() - FrameBrowser1->bsSkinPanelControlBox->width() - 90;
    pages->SetTabWidth(visible * TPageControl::DefaultTabWidth >= available ? available / visible
                                                                            : TPageControl::DefaultTabWidth);
}

void TFormMain::PlaceNewTabButton()
{
    if (Closing)
        return;
    const TPageControl *pages = FrameBrowser1->PageControl1;
    const int visible = qMax(0, pages->PageCount() - 2);
    FrameBrowser1->PanelNewTab->move(TPageControl::TabsOffset + visible * pages->TabWidth() + 4, 5);
}

void TFormMain::PageControl1Change()
{
    if (Closing)
        return;
    UpdateTabWidth();
    PlaceNewTabButton();
    TBrowserTab *tab = CurrentTab();
    UpdateSafetyIndicator(tab);
    if (!tab)
        return;
    FrameBrowser1->bsSkinSpeedButtonRefresh->setVisible(tab->Loaded);
    FrameBrowser1->bsSkinSpeedButtonStop->setVisible(!tab->Loaded);
    if (tab->PendingRelayout)
        RelayoutEngine(tab);
    UpdateIeOnlyCaptions(tab->Kernel);
    UpdateZoomCaption(tab);
    TEngine *engine = VisibleEngine(tab);
    if (!engine) {
        ShowAddress(QStringLiteral("about:config"));
        ShowKernelIcon(KernelChromium);
        return;
    }
    engine->View()->setFocus();
    ShowKernelIcon(tab->Kernel);
    ShowAddress(engine->Address());
}

void TFormMain::CloseTab(int index)
{
    TPageControl *pages = FrameBrowser1->PageControl1;
    TTabSheet *page = pages->Page(index);
    if (!page || index < 1 || index > pages->PageCount() - 2 || !page->TabVisible)
        return;
    if (index == 1 && pages->PageCount() == 3) {
        // The user closed this page: the window closes, and the page log does not offer it again.
        page->Strip.Address.clear();
        close();
        return;
    }
    if (const TBrowserTab *closed = FindTab(page->Tag))
        RecordClosedPage(*closed);
    // A view shown full screen lives outside its page: it goes back, to be freed with it.
    const bool fullScreenClosed = FullScreen && m_fullScreenView && m_fullScreenSheet == page;
    if (fullScreenClosed)
        MoveViewBackFromFullScreen();
    TabMap.erase(QString::number(page->Tag));
    pages->RemovePage(index);
    // Past the last tab the neighbour to the left becomes current instead.
    if (index == pages->PageCount() - 1)
        pages->SetActivePageIndex(index - 1);
    UpdateTabWidth();
    PlaceNewTabButton();

    TBrowserTab *current = CurrentTab();
    UpdateSafetyIndicator(current);
    if (!current)
        return;
    ShowKernelIcon(current->Kernel);
    UpdateZoomCaption(current);
    TEngine *engine = VisibleEngine(current);
    ShowAddress(engine ? engine->Address() : QStringLiteral("about:config"));
    if (current->PendingRelayout)
        RelayoutEngine(current);
    if (fullScreenClosed)
        MoveViewIntoFullScreen();
    if (engine)
        engine->View()->setFocus();
}

void TFormMain::OpenNewWindow()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, ProgramFolder);
}
