// What the main window does with its engines' events.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/services/domain_auth.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "browser/shell/shortcuts.h"
#include "browser/store/config.h"
#include "common/global.h"
#include "common/http_get.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QApplication>
#include <QAuthenticator>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>

#include <thread>

namespace
{
// What a tab keeps of a title: far more than any tab or tool tip shows.
constexpr int kMaxCaptionLength = 1000;

// A title replaces the caption unless it says nothing.
bool IsUsableTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("about:blank");
}
} // namespace

void TFormMain::PinForDownload(QWidget *engineView, const QString &url)
{
    if (TBrowserTab *tab = TabOfEngine(engineView))
        tab->DownloadPins.append(url);
}

void TFormMain::ConnectChromiumEvents(TChromiumEngine *engine)
{
    connect(engine, &TChromiumEngine::AddressChanged, this,
            [this, engine] { crmAddressChange(engine, engine->Address()); });
    connect(engine, &TChromiumEngine::TitleChanged, this,
            [this, engine](const QString &title) { crmTitleChange(engine, title); });
    connect(engine, &TChromiumEngine::IconChanged, this,
            [this, engine](const QIcon &icon) { FaviconChange(engine, icon); });
    connect(engine, &TChromiumEngine::LoadingStateChanged, this, [this, engine](bool loading) {
        if (!Closing)
            SetLoadState(engine, !loading);
    });
    connect(engine, &TChromiumEngine::StatusText, this, &TFormMain::crmStatusMessage);
    connect(engine, &TChromiumEngine::DownloadStarted, this,
            [this, engine](const QString &url) { PinForDownload(engine, url); });
    // Each page meets the popup filter as it is set when the page starts.
    connect(engine, &TChromiumEngine::NavigationStarting, this, [this, engine] {
        if (Closing)
            return;
        LinkStatusText.clear();
        engine->AllowScriptWindows(!m_config->FilterPopups);
    });
    connect(engine, &TChromiumEngine::PopupRequested, this,
            [this](const QUrl &target) { crmBeforePopup(target); });
    connect(engine, &TChromiumEngine::AuthenticationRequired, this,
            [this, engine](const QUrl &url, QAuthenticator *authenticator) {
                crmGetAuthCredentials(engine, url, authenticator);
            });
    connect(engine, &TChromiumEngine::CloseRequested, this, [this, engine] { PostCloseOf(engine); });
    connect(engine, &TChromiumEngine::ContextCommand, this,
            [this, engine](int command, const QString &argument) {
                crmContextMenuCommand(engine, command, argument);
            });
    ConnectSafetyWarning(engine);
}

// A site on the unsafe list waits behind its warning until the user goes on to its host.
void TFormMain::ConnectSafetyWarning(TEngine *engine)
{
    engine->WarnsBefore = [this](const QUrl &url) {
        return !Closing && DomainAuth && DomainAuth->NeedsWarning(url);
    };
    engine->VisitedDespiteWarning = [this](const QUrl &url) { DomainAuth->VisitAnyway(url); };
}

void TFormMain::ConnectIeEvents(TIeEngine *engine)
{
    connect(engine, &TIeEngine::TitleChanged, this,
            [this, engine](const QString &title) { webTitleChange(engine, title); });
    connect(engine, &TIeEngine::IconChanged, this,
            [this, engine] { FaviconChange(engine, engine->PageIcon()); });
    connect(engine, &TIeEngine::LoadingStateChanged, this, [this, engine](bool loading) {
        if (loading)
            webDownloadBegin(engine);
        else
            webDownloadComplete(engine);
    });
    connect(engine, &TIeEngine::StatusText, this, [this](const QString &text) {
        if (!Closing)
            LabelStatus->setText(text);
    });
    connect(engine, &TIeEngine::DocumentComplete, this,
            [this, engine](const QString &address) { webDocumentComplete(engine, address); });
    connect(engine, &TIeEngine::CloseRequested, this, [this, engine] { webWindowClosing(engine); });
    connect(engine, &TIeEngine::DownloadRequested, this, &TFormMain::RequestDownload);
    connect(engine, &TIeEngine::DownloadRequested, this,
            [this, engine](const QString &url) { PinForDownload(engine, url); });
    connect(engine, &TIeEngine::ContextCommand, this, [this, engine](int command, const QString &argument) {
        crmContextMenuCommand(engine, command, argument);
    });
    engine->NewWindowHandler = [this](bool fromLink) { return webNewWindow2(fromLink); };
    engine->ShowsAddress = [this](const QUrl &url) {
        return KernelFor(url.toString(QUrl::FullyEncoded)) == KernelIe;
    };
    connect(engine, &TIeEngine::ShortcutKey, Shortcuts.get(), &TShortcuts::KeyFromPage);
    connect(engine, &TIeEngine::NavigationLeaves, this,
            [this, engine](const QString &address) { webNavigationLeaves(engine, address); });
    ConnectSafetyWarning(engine);
}

int TFormMain::PageIndexOf(const TEngine *engine) const
{
    const auto *sheet =
        qobject_cast<const TTabSheet *>(const_cast<TEngine *>(engine)->View()->parentWidget());
    return sheet ? FrameBrowser1->PageControl1->IndexOf(sheet) : -1;
}

bool TFormMain::IsActiveSheet(const TBrowserTab *tab) const
{
    return tab && tab->Sheet == FrameBrowser1->PageControl1->ActivePage();
}

void TFormMain::PostCloseOf(TEngine *engine)
{
    const int index = PageIndexOf(engine);
    if (index >= 0)
        PostMessage(this, WM_CLOSE_TAB, index);
}

// Title change of either engine: caption, address bar, the tab's folder and icon file.
void TFormMain::RecordTitle(TEngine *engine, const QString &title)
{
    TBrowserTab *tab = TabOfEngine(engine->View());
    if (!tab || VisibleEngine(tab) != engine)
        return;
    const QString address = engine->Address();
    if (IsUsableTitle(title))
        tab->Sheet->Caption = title.left(kMaxCaptionLength);
    if (IsActiveSheet(tab))
        ShowAddress(address);
    UpdateSafetyIndicator(tab);
    tab->PageFolderUrl = UrlDirectory(address);
    tab->IconFile = ProductDataFolder + FaviconFileName(address);
    // While a page loads its engine reports a stand-in title (the address, or nothing); the
    // day's first title is the one history keeps, so the visit waits for the real one.
    if (!engine->IsLoading())
        RecordVisit(engine, title);
    FrameBrowser1->PageControl1->update();
}

// The main frame's address: a host stored for IE moves the tab there. A frame inside the page
// never does, so a page cannot choose the older engine for itself or for its own host.
void TFormMain::crmAddressChange(TChromiumEngine *engine, const QString &address)
{
    if (Closing)
        return;
    TBrowserTab *tab = TabOfEngine(engine);
    if (!tab || tab->Browser != engine || tab->Kernel != KernelChromium)
        return;
    if (DomainKernel) {
        const TKernelInfo stored = DomainKernel->FindKernel(address);
        if (!stored.Domain.isEmpty() && stored.Kernel == KernelIe) {
            ShowInKernel(tab, KernelIe, address);
            return;
        }
    }
    if (IsActiveSheet(tab))
        ShowAddress(address);
    tab->Sheet->Strip.Address = address;
}

void TFormMain::crmTitleChange(TChromiumEngine *engine, const QString &title)
{
    if (!Closing)
        RecordTitle(engine, title);
}

void TFormMain::crmStatusMessage(const QString &text)
{
    if (Closing)
        return;
    LinkStatusText = text;
    LabelStatus->setText(text);
}

void TFormMain::crmBeforePopup(const QUrl &target)
{
    if (Closing)
        return;
    // With the popup filter on, the engine itself refuses windows a script opens without the
    // user's doing (see NavigationStarting), as the compatibility engine does.
    PostMessage(this, WM_POPUP, std::make_unique<QString>(target.toString()));
    LinkStatusText.clear();
}

void TFormMain::crmGetAuthCredentials(TChromiumEngine *engine, const QUrl &url, QAuthenticator *authenticator)
{
    if (Closing)
        return;
    const TAuthTarget target = AuthTargetOf(url, authenticator->realm());
    if (PendingAuth.Answer(target, authenticator))
        return;
    auto request = std::make_unique<TAuthRequest>();
    request->Realm = target.Realm;
    request->Host = target.Host;
    request->Port = target.Port;
    request->Url = url.toString();
    request->Requester = engine;
    PostMessage(this, WM_AUTH_REQUEST, std::move(request));
    // Left without credentials, the engine cancels this request; the reload after the
    // dialog asks again and meets the typed ones.
    *authenticator = QAuthenticator();
}

// The compatibility engine waits for the answer, so the dialog is shown at once; what is typed
// answers this request only (the engine keeps it for the same server and realm).
bool TFormMain::webAuthenticate(const QUrl &url, const QString &realm, QString *user, QString *password)
{
    return !Closing && AskForSignIn(AuthTargetOf(url, realm), user, password);
}

void TFormMain::crmContextMenuCommand(TEngine *engine, int command, const QString &argument)
{
    if (Closing)
        return;
    switch (command) {
    case CmdViewSource:
        OpenInNewTab(QStringLiteral("view-source:") + engine->Address(), KernelChromium);
        break;
    case CmdCopyImageAddress:
    case CmdCopyLinkAddress: QGuiApplication::clipboard()->setText(argument); break;
    // The new tab's engine is chosen by the address, as for any new tab.
    case CmdOpenImageInNewTab:
    case CmdOpenLinkInNewTab: OpenInNewTab(argument, KernelChromium); break;
    case CmdSaveImage: SaveImageFromUrl(argument); break;
    case CmdAddFavorite: AddCurrentPageToFavorites(); break;
    case CmdSavePage: NSaveClick(); break;
    case CmdPrint: NPrintClick(); break;
    case CmdInspect: NDevelopToolClick(); break;
    default: break;
    }
}

void TFormMain::SaveImageFromUrl(const QString &address)
{
    const QString name = QFileInfo(QUrl(address).path()).fileName();
    const QString extension = QFileInfo(name).suffix();
    const QString filter = extension.isEmpty() ? QString() : QStringLiteral("*.%1 (*.%1)").arg(extension);
    const QString file = QFileDialog::getSaveFileName(this, QString(), DownloadFolder + name, filter);
    if (file.isEmpty())
        return;
    // The transfer runs off the interface thread; only its outcome comes back.
    QPointer<TFormMain> self(this);
    std::thread([self, address, file] {
        const bool saved = HttpDownloadToFile(address, file);
        if (!saved)
            QMetaObject::invokeMethod(qApp, [self] {
                if (self && !self->Closing)
                    ShowMessageBox(QStringLiteral("保存失败！"), MB_OK | MB_ICONWARNING);
            });
    }).detach();
}

// Each compatibility engine reports the start and end of its own page, so a tab's loading
// picture follows its own engine (a window-wide count would leave the tab that finished first
// spinning for good).
void TFormMain::webDownloadBegin(TIeEngine *engine)
{
    if (!Closing)
        SetLoadState(engine, false);
}

void TFormMain::webDownloadComplete(TIeEngine *engine)
{
    if (!Closing)
        SetLoadState(engine, true);
}

void TFormMain::webTitleChange(TIeEngine *engine, const QString &title)
{
    if (!Closing)
        RecordTitle(engine, title);
}

void TFormMain::webDocumentComplete(TIeEngine *engine, const QString &address)
{
    if (Closing)
        return;
    TBrowserTab *tab = TabOfEngine(engine);
    if (!tab || tab->WebBrowser != engine || tab->Kernel != KernelIe)
        return;
    if (IsActiveSheet(tab))
        ShowAddress(address);
    tab->Sheet->Strip.Address = address;
    UpdateSafetyIndicator(tab);
}

TIeEngine *TFormMain::webNewWindow2(bool fromLink)
{
    if (Closing || (m_config->FilterPopups && !fromLink))
        return nullptr;
    TPageControl *pages = FrameBrowser1->PageControl1;
    const int index = pages->PageCount() - 1;
    TTabSheet *sheet = pages->Page(index);
    TIeEngine *engine = CreateIeEngine(sheet);
    if (!engine)
        return nullptr;
    sheet->Strip = TTabStripRecord();
    sheet->Strip.PageIndex = index;
    // The new window keeps the spare page's id; nothing is stored for its host.
    TabMap.emplace(QString::number(sheet->Tag), NewTabRecord(KernelIe, nullptr, sheet, engine));
    sheet->TabVisible = true;
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier))
        pages->SetActivePageIndex(index);
    PostMessage(this, WM_IE_NEW_WINDOW, sheet->Tag);
    TabIdCounter = qMax(TabIdCounter, sheet->Tag);
    AddSparePage();
    return engine;
}

// A page of the compatibility engine went for a host not listed for it: the tab shows that
// page in Chromium, and the host stays unlisted.
void TFormMain::webNavigationLeaves(TIeEngine *engine, const QString &address)
{
    if (Closing)
        return;
    TBrowserTab *tab = TabOfEngine(engine);
    if (tab && tab->WebBrowser == engine && tab->Kernel == KernelIe)
        ShowInKernel(tab, KernelChromium, address);
}

void TFormMain::webWindowClosing(TIeEngine *engine)
{
    if (Closing)
        return;
    if (ShowMessageBox(QStringLiteral("您查看的网页正在试图关闭窗口。\r\n\r\n是否关闭此窗口?"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int index = PageIndexOf(engine);
    if (index == 0)
        FrameBrowser1->PageControl1->Page(0)->TabVisible = false;
    else if (index > 0)
        PostMessage(this, WM_CLOSE_TAB, index);
}
