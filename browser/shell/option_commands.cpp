// The options tab: one page of the tab strip holding the settings page instead of engines.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/form_option.h"
#include "browser/shell/page_control.h"

// An existing options tab is simply activated. Otherwise the last page of the strip becomes the
// options tab: it gets a fresh id, is registered in TabMap under that id, and receives a
// TFormOption. A new spare page is then added, so the strip again ends with a spare page.
void TFormMain::OpenOptionsTab()
{
    if (Closing)
        return;
    TPageControl *pages = FrameBrowser1->PageControl1;
    for (const auto &entry : TabMap) {
        if (entry.second->Kernel == KernelOptions) {
            pages->SetActivePageIndex(pages->IndexOf(entry.second->Sheet));
            PageControl1Change();
            return;
        }
    }
    // The last page is the spare page, which is taken over here instead of creating a new one.
    const int index = pages->PageCount() - 1;
    TTabSheet *sheet = pages->Page(index);
    sheet->Caption = QStringLiteral("选项设置");
    // The sheet's Tag and the TabMap key come from the same incremented counter.
    sheet->Tag = ++TabIdCounter;
    sheet->Strip = TTabStripRecord();
    sheet->Strip.OptionsFlag = 1;
    sheet->Strip.PageIndex = index;
    sheet->Strip.Address = QStringLiteral("about:config");
    std::unique_ptr<TBrowserTab> tab = NewTabRecord(KernelOptions, nullptr, sheet, nullptr);
    tab->Loaded = true;
    TabMap.emplace(QString::number(TabIdCounter), std::move(tab));

    m_optionsPage = new TFormOption(this, ServiceHomeUrl, Config(), sheet);
    m_optionsPage->setGeometry(sheet->EngineArea());
    m_optionsPage->show();
    sheet->TabVisible = true;
    pages->SetActivePageIndex(index);
    AddSparePage();
    PageControl1Change();
}
