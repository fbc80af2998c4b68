// The page commands of the main window: zoom, find, save, print and the developer tools.
#include "browser/engines/page_commands.h"
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/dev_tools.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/form_find_web_page.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_main.h"
#include "common/global.h"
#include "common/message_box.h"

#include <QFileDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace
{
// A tab caption as a file name: no folder separators.
QString CaptionFileName(const TBrowserTab &tab)
{
    // Returns an empty name when the tab has no sheet.
    QString name = tab.Sheet ? tab.Sheet->Caption : QString();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}
} // namespace

// Each connect adds a separate connection, so calling this a second time would make every menu
// item run its handler twice.
void TFormMain::ConnectPageCommands()
{
    TBrowserMenu *menu = bsSkinPopupMenuBrowser1;
    connect(menu->NPopZoomIn, &QAction::triggered, this, &TFormMain::NZoomInClick);
    connect(menu->NPopZoomOut, &QAction::triggered, this, &TFormMain::NZoomOutClick);
    connect(menu->NPopZoomRestore, &QAction::triggered, this, &TFormMain::NZoomRestoreClick);
    connect(menu->NPopFind, &QAction::triggered, this, &TFormMain::NFindClick);
    connect(menu->NPopSave, &QAction::triggered, this, &TFormMain::NSaveClick);
    connect(menu->NPopSaveImage, &QAction::triggered, this, &TFormMain::NSaveImageClick);
    connect(menu->NPopPrint, &QAction::triggered, this, &TFormMain::NPrintClick);
    connect(menu->NPopPrintPreview, &QAction::triggered, this, &TFormMain::NPrintPreviewClick);
    connect(menu->NPopPageSetup, &QAction::triggered, this, &TFormMain::NPageSetupClick);
    connect(menu->NPopDevTool, &QAction::triggered, this, &TFormMain::NDevelopToolClick);
}

// A null tab is ignored; otherwise the menu title and the scale label both come from ZoomTexts for
// the tab's ZoomStep.
void TFormMain::UpdateZoomCaption(const TBrowserTab *tab)
{
    if (!tab)
        return;
    const TZoomTexts texts = ZoomTexts(tab->ZoomStep);
    bsSkinPopupMenuBrowser1->NPopPageZoom->setTitle(texts.MenuCaption);
    LabelScale->setText(texts.Label);
}

void TFormMain::NZoomInClick()
{
    // The caption is refreshed only when ZoomIn returns true.
    if (TBrowserTab *tab = CurrentTab(); tab && ZoomIn(*tab))
        UpdateZoomCaption(tab);
}

void TFormMain::NZoomOutClick()
{
    if (TBrowserTab *tab = CurrentTab(); tab && ZoomOut(*tab))
        UpdateZoomCaption(tab);
}

void TFormMain::NZoomRestoreClick()
{
    // Restoring the zoom always refreshes the caption, whether or not ZoomRestore changed
    // anything.
    if (TBrowserTab *tab = CurrentTab()) {
        ZoomRestore(*tab);
        UpdateZoomCaption(tab);
    }
}

// One find window, placed at the right edge of the page; its searches go to whichever tab
// is current when they arrive.
void TFormMain::NFindClick()
{
    TBrowserTab *tab = CurrentTab();
    TEngine *engine = VisibleEngine(tab);
    // Nothing happens unless VisibleEngine returns an engine for the current tab.
    if (!engine)
        return;
    if (!m_findWindow)
        m_findWindow = new TFormFindWebPage(this, this);
    const QPoint sheetOrigin = tab->Sheet->mapToGlobal(QPoint(0, 0));
    // The window's right edge is placed 25 px inside the sheet's right edge, and its top at the
    // engine view's top. For example, a sheet at global x 100 that is 800 wide, with a 300-wide
    // window, puts the window at x 575.
    m_findWindow->move(sheetOrigin.x() + tab->Sheet->width() - m_findWindow->width() - 25,
                       engine->View()->mapToGlobal(QPoint(0, 0)).y());
    m_findWindow->Prefill(LastFindRequest);
    m_findWindow->show();
    m_findWindow->raise();
    m_findWindow->activateWindow();
}

void TFormMain::OnFind(const TFindRequest &request)
{
    // The request is stored even when there is no tab, so RepeatFind and the next Prefill still
    // use it.
    LastFindRequest = request;
    const TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    // The match count arrives later, and the QPointer skips the update if the find window has been
    // destroyed by then.
    QPointer<TFormFindWebPage> window(m_findWindow);
    FindInPage(*tab, request, [window](int matches) {
        if (window)
            window->ShowMatches(matches);
    });
}

void TFormMain::OnStopFind()
{
    if (const TBrowserTab *tab = CurrentTab())
        StopFindInPage(*tab);
}

void TFormMain::RepeatFind(bool forward)
{
    // RepeatFind copies the last request, changes only its direction, and posts it to this window.
    // It reaches OnFind later, through customEvent.
    auto request = std::make_unique<TFindRequest>(LastFindRequest);
    request->Forward = forward;
    PostMessage(this, WM_FIND, std::move(request));
}

void TFormMain::NSaveClick()
{
    if (const TBrowserTab *tab = CurrentTab())
        RequestPageSource(*tab, [this](const QString &source, const QString &encoding) {
            SavePageSource(source, encoding);
        });
}

void TFormMain::SavePageSource(const QString &source, const QString &encoding)
{
    const TBrowserTab *tab = CurrentTab();
    if (Closing || !tab)
        return;
    const QString file = QFileDialog::getSaveFileName(
        this, QString(), DownloadFolder + CaptionFileName(*tab) + QStringLiteral(".html"),
        QStringLiteral("html网页 (*.htm *.html)"));
    // A cancelled dialog returns an empty name, so nothing is written and no message is shown.
    if (!file.isEmpty() && !WritePageSource(file, source, encoding))
        ShowMessageBox(QStringLiteral("保存失败！"), MB_OK | MB_ICONWARNING);
}

void TFormMain::NSaveImageClick()
{
    TBrowserTab *tab = CurrentTab();
    if (!VisibleEngine(tab))
        return;
    QFileDialog dialog(this, QString(), DownloadFolder + CaptionFileName(*tab),
                       QStringLiteral("*.jpg (*.jpg *.jpeg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    // IE tabs are captured through WebBrowser and all other tabs through Browser.
    const bool saved = tab->Kernel == KernelIe ? SnapshotWebBrowser(*tab->WebBrowser, file)
                                               : SnapshotWindow(*tab->Browser, file);
    if (!saved)
        ShowMessageBox(QStringLiteral("保存失败！"), MB_OK);
}

QPrinter &TFormMain::Printer()
{
    // The printer is created on first use and kept, so settings from page setup and from the print
    // dialog carry over to later prints.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TFormMain::NPrintClick()
{
    const TBrowserTab *tab = CurrentTab();
    if (!VisibleEngine(tab) || m_printing)
        return;
    QPrintDialog dialog(&Printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Chromium prints in the background; the printer stays untouched until it is done.
    m_printing = true;
    // The QPointer lets the completion callback run safely even if the window is destroyed first.
    QPointer<TFormMain> self(this);
    PrintPage(*tab, Printer(), [self] {
        if (self)
            self->m_printing = false;
    });
}

void TFormMain::NPrintPreviewClick()
{
    const TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    // Preview needs an IE tab with a WebBrowser. The QPointer guards each paintRequested call
    // during exec against that engine going away.
    if (tab->Kernel != KernelIe || !tab->WebBrowser) {
        ShowMessageBox(QStringLiteral("请切换到IE内核"), MB_OK);
        return;
    }
    if (m_printing)
        return;
    QPrintPreviewDialog preview(&Printer(), this);
    QPointer<TIeEngine> engine = tab->WebBrowser;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [engine](QPrinter *printer) {
        if (engine)
            engine->Print(*printer);
    });
    preview.exec();
}

void TFormMain::NPageSetupClick()
{
    const TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    // Page setup is offered only for IE tabs, and it edits the shared printer used by later prints
    // and previews.
    if (tab->Kernel != KernelIe) {
        ShowMessageBox(QStringLiteral("请切换到IE内核"), MB_OK);
        return;
    }
    if (m_printing)
        return;
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}

void TFormMain::NDevelopToolClick()
{
    TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    if (tab->DevToolsOpen) {
        CloseDevTools(*tab);
    } else {
        // The callback captures the tab's id, not its pointer, and looks the tab up again when it
        // runs. The id is 0 when the tab has no sheet.
        const int id = tab->Sheet ? tab->Sheet->Tag : 0;
        if (!OpenDevTools(*tab, [this, id] { RelayoutEngine(FindTab(id)); }))
            return;
    }
    // The layout is refreshed after both opening and closing the developer tools.
    RelayoutEngine(tab);
}
