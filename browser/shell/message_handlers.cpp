// The main window's private messages: what each one does when it arrives.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/services/form_identity_auth.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "common/messages.h"
#include "browser/shell/page_control.h"
#include "common/qrn_const.h"

#include <QTimer>

void TFormMain::customEvent(QEvent *event)
{
    const auto *plain = static_cast<TPlainMessage *>(event);
    switch (static_cast<int>(event->type())) {
    case WM_OPEN_URL: {
        auto *message = static_cast<TMessageEvent<QString> *>(event);
        if (message->payload())
            OpenInNewTab(*message->payload(), message->param());
        break;
    }
    case WM_REGISTER_BOSS_KEY: RegisterBossKey(); break;
    case WM_COMPLETE_STARTUP: CompleteStartup(); break;
    case WM_POPUP: {
        auto *message = static_cast<TMessageEvent<QString> *>(event);
        if (!message->payload() || Closing)
            break;
        OpenInNewTab(*message->payload(), KernelChromium);
        if (TBrowserTab *tab = FindTab(TabIdCounter); tab && tab->Browser)
            tab->Browser->OpenedAsPopup = true;
        if (FullScreen)
            MoveFullScreenViewToCurrentTab();
        break;
    }
    case WM_CLOSE_TAB: CloseTab(plain->param()); break;
    case WM_FIND:
        if (const auto *request = static_cast<TMessageEvent<TFindRequest> *>(event)->payload())
            OnFind(*request);
        break;
    case WM_STOP_FIND: OnStopFind(); break;
    case WM_IE_NEW_WINDOW:
        if (TBrowserTab *tab = FindTab(plain->param())) {
            RelayoutEngine(tab);
            if (FullScreen)
                MoveFullScreenViewToCurrentTab();
        }
        break;
    case WM_AUTH_REQUEST:
        if (const auto *request = static_cast<TMessageEvent<TAuthRequest> *>(event)->payload())
            OnAuthRequest(*request);
        break;
    case WM_NEW_DOWNLOAD:
        if (const auto *request = static_cast<TMessageEvent<TDownloadInfo> *>(event)->payload())
            OnNewDownload(*request);
        break;
    case WM_DOWNLOAD_END: OnDownloadFinished(); break;
    case WM_REBUILD_FAVORITES:
        if (FavoritesBar && !Closing)
            FavoritesBar->Rebuild(FixedFavorites);
        break;
    case WM_MANAGE_FAVORITES: OpenFavoritesManager(); break;
    case WM_SERVICE_CONFIG:
        if (const QString *config = static_cast<TMessageEvent<QString> *>(event)->payload())
            ApplyServiceConfig(*config);
        break;
    case WM_FAVICON_READY:
        if (plain->param() == 1)
            FrameBrowser1->PageControl1->update();
        else
            TimerRefreshFav->start();
        break;
    default: QWidget::customEvent(event);
    }
}

void TFormMain::OnAuthRequest(const TAuthRequest &request)
{
    if (Closing)
        return;
    TFormIdentityAuth dialog(this);
    dialog.SetRequest(request.Realm, request.Host, request.Port);
    if (dialog.exec() != QDialog::Accepted) {
        PendingAuthUser.clear();
        PendingAuthPassword.clear();
        return;
    }
    TBrowserTab *tab = CurrentTab();
    if (!tab || !tab->Browser)
        return;
    PendingAuthUser = dialog.UserName();
    PendingAuthPassword = dialog.Password();
    // The address that asked, rather than a reload: the page shown may not be the one that asked yet.
    tab->Browser->Load(request.Url);
}
