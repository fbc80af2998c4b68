/*
 * Builds a heap-owned tab record from an engine pair, a kernel number and a sheet, leaving every
 * other field at its declared default.
 */
#include "browser/engines/browser_tab.h"

#include "browser/engines/chromium_engine.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"

std::unique_ptr<TBrowserTab> NewTabRecord(quint8 kernel, TChromiumEngine *browser, TTabSheet *sheet,
                                          TIeEngine *webBrowser)
{
    auto tab = std::make_unique<TBrowserTab>();
    tab->Kernel = kernel;
    tab->Browser = browser;
    tab->Sheet = sheet;
    tab->WebBrowser = webBrowser;
    return tab;
}
