// What the main window does with its engines' events.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "common/global.h"
#include "common/qrn_function.h"

namespace {
// A title replaces the caption unless it says nothing.
bool IsUsableTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("about:blank");
}
} // namespace

void TFormMain::ConnectChromiumEvents(TChromiumEngine *engine)
{
    connect(engine, &QWebEngineView::urlChanged, this, [this, engine] {
        if (Closing)
            return;
        OnAddressChange(engine, engine->Address());
    });
    connect(engine, &QWebEngineView::titleChanged, this, [this, engine](const QString &title) {
        if (!Closing)
            OnTitleChange(engine, title);
    });
    connect(engine, &TChromiumEngine::LoadingStateChanged, this, [this, engine](bool loading) {
        if (!Closing)
            SetLoadState(engine, !loading);
    });
}

void TFormMain::ConnectIeEvents(TIeEngine *engine)
{
    connect(engine, &QWebView::urlChanged, this, [this, engine] {
        if (!Closing)
            OnAddressChange(engine, engine->Address());
    });
    connect(engine, &QWebView::titleChanged, this, [this, engine](const QString &title) {
        if (!Closing)
            OnTitleChange(engine, title);
    });
    connect(engine, &TIeEngine::LoadingStateChanged, this, [this, engine](bool loading) {
        if (!Closing)
            SetLoadState(engine, !loading);
    });
}

void TFormMain::OnAddressChange(TEngine *engine, const QString &address)
{
    TBrowserTab *tab = TabOfEngine(engine->View());
    if (!tab || VisibleEngine(tab) != engine)
        return;
    tab->Sheet->Strip.Address = address;
    if (tab == CurrentTab())
        ShowAddress(address);
}

void TFormMain::OnTitleChange(TEngine *engine, const QString &title)
{
    TBrowserTab *tab = TabOfEngine(engine->View());
    if (!tab || VisibleEngine(tab) != engine)
        return;
    const QString address = engine->Address();
    if (IsUsableTitle(title))
        tab->Sheet->Caption = title;
    tab->PageFolderUrl = UrlDirectory(address);
    tab->IconFile = ProductDataFolder + FaviconFileName(address);
    if (tab == CurrentTab())
        ShowAddress(address);
    FrameBrowser1->PageControl1->update();
}
