// The main window's private messages: what each one does when it arrives.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/external_scheme.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/services/form_identity_auth.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "common/messages.h"
#include "common/qrn_const.h"

#include <QTimer>
#include <QUrl>

// Each case casts the event to the message type posted under that number. Payload pointers are
// checked for null before use, and any other event type goes on to QWidget.
void TFormMain::customEvent(QEvent *event)
{
    // Only a message of the window's own numbers is one of its message events.
    const auto param = [event] { return static_cast<TPlainMessage *>(event)->param(); };
    switch (static_cast<int>(event->type())) {
    // Here the parameter selects the engine kind. Requests for KernelIe are dropped unless the
    // trimmed address has an HTTP scheme, while every other kind opens the payload as it is.
    case WM_OPEN_URL: {
        auto *message = static_cast<TMessageEvent<QString> *>(event);
        // A request for the compatibility engine comes from a service page's script: it opens
        // web addresses only.
        if (message->payload() &&
            (message->param() != KernelIe || IsHttpScheme(QUrl(message->payload()->trimmed()))))
            OpenInNewTab(*message->payload(), message->param());
        break;
    }
    case WM_REGISTER_BOSS_KEY: RegisterBossKey(); break;
    case WM_COMPLETE_STARTUP: CompleteStartup(); break;
    case WM_POPUP: {
        auto *message = static_cast<TMessageEvent<QString> *>(event);
        // Pop-ups are dropped once the window is closing. Otherwise they always open in a Chromium
        // tab, and in full screen the full-screen view is moved only after that tab is opened.
        if (!message->payload() || Closing)
            break;
        OpenInNewTab(*message->payload(), KernelChromium);
        if (FullScreen)
            MoveFullScreenViewToCurrentTab();
        break;
    }
    case WM_CLOSE_TAB: CloseTab(param()); break;
    case WM_FIND:
        if (const auto *request = static_cast<TMessageEvent<TFindRequest> *>(event)->payload())
            OnFind(*request);
        break;
    case WM_STOP_FIND: OnStopFind(); break;
    case WM_IE_NEW_WINDOW:
        // The tab is looked up by id, so a tab closed before this message arrives is skipped.
        if (TBrowserTab *tab = FindTab(param())) {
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
            FavoritesBar->RebuildInBackground(FixedFavorites);
        break;
    case WM_MANAGE_FAVORITES: OpenFavoritesManager(); break;
    case WM_SERVICE_CONFIG:
        if (const QString *config = static_cast<TMessageEvent<QString> *>(event)->payload())
            ApplyServiceConfig(*config);
        break;
    case WM_FAVICON_READY:
        // A parameter of 1 repaints the tab strip at once; any other value restarts
        // TimerRefreshFav instead.
        if (param() == 1)
            FrameBrowser1->PageControl1->update();
        else
            TimerRefreshFav->start();
        break;
    default: QWidget::customEvent(event);
    }
}

// A cancelled sign-in clears PendingAuth. The credentials are stored only when the requester is
// still a Chromium engine, and they are offered before the reload so they are in place when that
// load asks again.
void TFormMain::OnAuthRequest(const TAuthRequest &request)
{
    if (Closing)
        return;
    const TAuthTarget target{request.Host, request.Port, request.Realm};
    QString user;
    QString password;
    if (!AskForSignIn(target, &user, &password)) {
        PendingAuth.Clear();
        return;
    }
    // The engine that asked loads the address that asked again, whichever tab is in front.
    auto *engine = qobject_cast<TChromiumEngine *>(request.Requester.data());
    if (!engine)
        return;
    PendingAuth.Offer(target, user, password);
    engine->Load(request.Url);
}

// The dialog is modal. The function returns false if the dialog is rejected or if the window began
// closing while it was open, and the outputs are written only when it returns true.
bool TFormMain::AskForSignIn(const TAuthTarget &target, QString *user, QString *password)
{
    TFormIdentityAuth dialog(this);
    dialog.SetRequest(target.Realm, target.Host, target.Port);
    if (dialog.exec() != QDialog::Accepted || Closing)
        return false;
    *user = dialog.UserName();
    *password = dialog.Password();
    return true;
}
