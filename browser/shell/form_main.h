#pragma once

#include "browser/engines/pending_credentials.h"
#include "browser/favorites_history/history.h"
#include "common/messages.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSemaphore>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>

class QAction;
class QPrinter;
class TFormFindWebPage;
class TFormOption;
class QWheelEvent;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class TProfileSlot;
class TShortcuts;
class TIeHost;
class QLabel;
class QListWidget;
class TChromiumProfile;
class TChromiumEngine;
class TDomainKernel;
class TEngine;
class TIeEngine;
class TTabSheet;
struct TBrowserTab;
class QToolButton;
class QJsonValue;
class QPushButton;
class QTimer;
class TAddressBar;
class TDownloadQueue;
class TFavorites;
class TFavoritesBar;
class TFinishSound;
class TFormManageFav;
class TFormManageHistory;
class TPageLog;
class TPageLogKeeper;
class THistoryRecorder;
class THistorySuggester;
class THistoryTextIndexer;
class TStoreWriter;
class QIcon;
enum class TDbProblem;
struct TDownloadInfo;
class TBossKey;
class TCommonThread;
class TConfig;
struct TSettings;
class TDb;
class TFrameBrowser;
class TSkinChooser;
class TDomainAuth;
class TSafetyIndicator;
class TToken;

// The browser's main window: a frameless window that owns every long-lived object of the
// browser, starts in two stages (creation, then CompleteStartup on message 2030) and runs
// the close sequence once.
class TFormMain : public QWidget
{
    Q_OBJECT
public:
    TFormMain(TDb &db, const QString &commandLineUrl);
    ~TFormMain() override;

    std::atomic<bool> Closing{false};
    std::atomic<bool> InitDone{false};
    bool FirstShow = true;
    bool FullScreen = false;
    const QString CommandLineUrl;

    TConfig &Config() { return *m_config; }
    // False when every storage slot was held by other processes: the user has been told, nothing
    // was started, and the window must not be shown.
    bool HasProfileSlot() const;
    TFrameBrowser *FrameBrowser1;
    QWidget *bsSkinPanelBottom;
    QLabel *LabelAd;
    QLabel *LabelStatus;
    QToolButton *bsSkinSpeedButtonDownload;
    QToolButton *bsSkinSpeedButtonSpeed;
    QLabel *LabelScale;
    QWidget *PanelConfirm;
    QLabel *LabelConfirm;
    QPushButton *bsSkinButtonYes;
    QPushButton *bsSkinButtonNo;
    QListWidget *bsSkinListBoxHistory;
    TSkinChooser *bsSkinPanelChangeSkin;
    QWidget *bsSkinPanelFullScreen;

    // Paints skin index and makes it the skin in force (settings object).
    void ApplySkin(int index);
    // Only paints it.
    void PaintSkin(int index);
    void ToggleFullScreen();
    void ToggleSkinChooser();
    void RegisterBossKey();
    bool IsMaximizedState() const;
    // Starts a system move of the window; only while it is not maximised.
    void StartWindowDrag();

    // The start-up worker's work: open the data file, prepare the download folder,
    // load the settings and post 2030; then, once the window is built, ask the service.
    void LoadServiceData();
    void CompleteStartup();

    // Tabs and their engines (tabs.cpp).
    std::unordered_map<QString, std::unique_ptr<TBrowserTab>> TabMap; // tab id as decimal text
    int TabIdCounter = 1;
    std::unique_ptr<TDomainKernel> DomainKernel;

    TBrowserTab *CurrentTab() const;
    TBrowserTab *FindTab(int id) const;
    TEngine *VisibleEngine(const TBrowserTab *tab) const;
    // Null when the Chromium engine cannot be loaded.
    TChromiumEngine *CreateChromiumEngine(TTabSheet *sheet);
    TIeEngine *CreateIeEngine(TTabSheet *sheet);
    // A new tab; it opens behind the current one while Ctrl is held.
    void OpenInNewTab(const QString &url, int kernel);
    void OpenTab(const QString &url, int kernel, bool inBackground);
    void NavigateCurrentTab(const QString &url);
    // The engine a page of url opens in: the compatibility engine only for a host listed for it.
    int KernelFor(const QString &url) const;
    void ImageKernelClick();
    // The user's switch: the tab's page moves to the other engine, which is stored for its host.
    void SwitchKernel(TBrowserTab *tab);
    // A switch that a navigation asks for: the tab shows address in kernel; nothing is stored.
    // False when the tab cannot show that engine (the Chromium engine could not be loaded).
    bool ShowInKernel(TBrowserTab *tab, int kernel, const QString &address);
    // False for the options page and when the engine cannot be loaded.
    bool CanShowKernel(const TBrowserTab *tab, int kernel);
    void ShowKernelIcon(int kernel);
    void ShowAddress(const QString &url);
    void UpdateIeOnlyCaptions(int kernel);
    QRect EngineRect(const TBrowserTab *tab) const;
    void RelayoutEngine(TBrowserTab *tab);
    void MarkAllForRelayout();
    void SetLoadState(TEngine *engine, bool loaded);
    void AddSparePage();
    void CloseTab(int index);
    void UpdateTabWidth();
    void PlaceNewTabButton();
    void PageControl1Change();
    void OpenNewWindow();
    // Freezes and discards the tabs the user does not look at.
    class TTabKeeper *TabKeeper;
    // The settings page in a tab of its own, at most one (option_commands.cpp).
    void OpenOptionsTab();

    // Keyboard shortcuts, the wheel and the navigation buttons (shortcut_commands.cpp).
    std::unique_ptr<TShortcuts> Shortcuts;
    void BuildShortcuts();
    // True when the wheel event is used up and must not reach `receiver`.
    bool ShortcutWheel(QWidget *receiver, const QWheelEvent &wheel);
    void SwitchToPage(int index);
    void NextTab(int step);
    void bsSkinSpeedButtonBackClick();
    void bsSkinSpeedButtonForwardClick();
    void bsSkinSpeedButtonRefreshClick();
    void bsSkinSpeedButtonStopClick();
    void bsSkinSpeedButtonHomeClick();

    std::unique_ptr<TAddressBar> AddressBar;
    // The menu under the toolbar's menu button.
    class TBrowserMenu *bsSkinPopupMenuBrowser1;
    class TMainMenu *bsSkinMainMenu1; // hidden; the same commands as the menu button's

    // Engine events (engine_events.cpp).
    QString LinkStatusText;          // the link under the pointer; empty after a navigation starts
    TPendingCredentials PendingAuth; // typed in the sign-in dialog for a Chromium tab
    void crmAddressChange(TChromiumEngine *engine, const QString &address);
    void crmTitleChange(TChromiumEngine *engine, const QString &title);
    void crmStatusMessage(const QString &text);
    void crmBeforePopup(const QUrl &target);
    void crmGetAuthCredentials(TChromiumEngine *engine, const QUrl &url, QAuthenticator *authenticator);
    // A right-click menu command of either engine; argument is the link or image address.
    void crmContextMenuCommand(TEngine *engine, int command, const QString &argument);
    void webDownloadBegin(TIeEngine *engine);
    void webDownloadComplete(TIeEngine *engine);
    void webTitleChange(TIeEngine *engine, const QString &title);
    void webDocumentComplete(TIeEngine *engine, const QString &address);
    TIeEngine *webNewWindow2(bool fromLink);
    void webNavigationLeaves(TIeEngine *engine, const QString &address);
    void webWindowClosing(TIeEngine *engine);
    bool webAuthenticate(const QUrl &url, const QString &realm, QString *user, QString *password);
    // The sign-in dialog for a server; false when the user cancels.
    bool AskForSignIn(const TAuthTarget &target, QString *user, QString *password);
    // A page's download, from either engine: handed to the download manager as message 2038.
    void RequestDownload(const QString &url, const QString &fileName, qint64 totalSize);
    // The tab of the engine stays loaded while the download runs.
    void PinForDownload(QWidget *engineView, const QString &url);
    void SaveImageFromUrl(const QString &address);
    void NInternetOptionClick();

    // Page commands (page_commands.cpp).
    TFindRequest LastFindRequest;
    void UpdateZoomCaption(const TBrowserTab *tab);
    void NZoomInClick();
    void NZoomOutClick();
    void NZoomRestoreClick();
    void NFindClick();
    void OnFind(const TFindRequest &request);
    void OnStopFind();
    void RepeatFind(bool forward);
    void NSaveClick();
    void SavePageSource(const QString &source, const QString &encoding);
    void NSaveImageClick();
    void NPrintClick();
    void NPrintPreviewClick();
    void NPageSetupClick();
    void NDevelopToolClick();
    void NDeleteCacheClick(); // trace_commands.cpp

    // Filled from the service configuration; the new-tab button and Ctrl+T open it.
    QString ServiceHomeUrl;
    QJsonValue FixedFavorites;

    // Stores created on message 2030 (the page log exists from the start).
    std::unique_ptr<THistory> History;
    std::unique_ptr<TPageLog> PageLog;
    std::unique_ptr<TFavorites> Favorites;
    std::unique_ptr<TDownloadQueue> DownloadQueue;

    // Writes of history and the page log, off the interface thread.
    std::unique_ptr<TStoreWriter> StoreWriter;
    std::unique_ptr<THistoryRecorder> HistoryRecorder;
    std::unique_ptr<THistorySuggester> HistorySuggester;
    std::unique_ptr<THistoryTextIndexer> HistoryTextIndexer; // from the first page loaded on
    std::unique_ptr<TPageLogKeeper> PageLogKeeper;

    // History, closed pages and the page log (history_commands.cpp).
    QList<THistoryInfo> ClosedPages;
    bool ClosedPagesLoaded = false;
    int ClosedPagePosition = 0;
    void RecordVisit(TEngine *engine, const QString &title);
    // Completes the text index of an older or upgraded data file, once the first page is there.
    void StartHistoryTextIndex();
    void RequestTabFavicon(TEngine *engine);
    void FaviconChange(TEngine *engine, const QIcon &icon);
    void RecordClosedPage(const TBrowserTab &tab);
    void ReopenClosedTab();
    void OpenHistoryWindow();
    void SavePageLog();
    void KeepPageLog();
    void OfferRestore();
    void AskToBecomeDefaultBrowser();
    void RestoreLastPages();

    // A data file that cannot be used, or a write that failed (data_file_commands.cpp).
    void OfferNewDataFile();
    void ReportFailedWrite(TDbProblem problem);
    bool FailedWriteReported = false;

    // Favorites (favorites_commands.cpp).
    TFavoritesBar *FavoritesBar = nullptr;
    QTimer *TimerRefreshFav;
    void BuildFavorites();
    void OpenFavorite(const QString &url);
    void AddCurrentPageToFavorites();
    void OpenFavoritesManager();
    void OpenImportExport();
    void ToggleFavoritesBar();

    // Online service (service_commands.cpp). The start-up worker sets ServiceToken; it is read
    // and written with std::atomic_load/atomic_store only.
    QString GameUrl;
    QJsonValue KernelDomains;
    std::shared_ptr<TToken> ServiceToken;
    std::unique_ptr<TDomainAuth> DomainAuth;
    TSafetyIndicator *SafetyIndicator;
    void RunServiceSequence();
    void WarnOfExposedService();
    void ApplyServiceConfig(const QString &configText);
    void UpdateSafetyIndicator(TBrowserTab *tab);
    void LabelSafeClick();
    int SafetyOf(const QString &url) const;
    // Service panels and pages.
    void SpeedButtonCourierClick();
    void SpeedButtonNetBankClick();
    void bsSkinSpeedButtonManageSoftwareClick();
    void SpeedButtonWriteClick();
    void AboutClick();

    // Downloads (download_commands.cpp).
    void OnNewDownload(const TDownloadInfo &request);
    void OnDownloadFinished();
    void OpenDownloadManager();
    // The status bar's download button counts the running tasks.
    void ShowActiveDownloads(int count);

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildStatusBar();
    void BuildFloatingPanels();
    void ConnectWindowButtons();
    void ConnectToolbar();
    void ConnectServiceCommands();
    void ConnectPageCommands();
    QPrinter &Printer();
    void ConfigureEngines();
    void BuildAddressBar();
    void SetMaximizedButtons(bool maximized);
    void ReleaseResources();
    void StartServiceWorker();
    void StopServiceWorker();
    void PreloadStartEngine(const QString &page);
    // The first tab's page: the command line's address, else the home page, else the start page.
    QString StartPage(const TSettings &settings) const;
    // The HTML of one of the browser's own pages to answer, later (history is read off this
    // thread); empty for an address that names none.
    void InternalPage(const QUrl &url, std::function<void(const QByteArray &html)> answer);
    // With no home page of the user's: the service's home page replaces the start page the user
    // is still looking at, or opens in a tab of its own.
    void ShowServiceHomePage();
    void CreateTemplatePage();
    void ConnectChromiumEvents(TChromiumEngine *engine);
    void ConnectIeEvents(TIeEngine *engine);
    void ConnectSafetyWarning(TEngine *engine);
    TBrowserTab *TabOfEngine(const QWidget *engineView) const;
    int PageIndexOf(const TEngine *engine) const;
    bool IsActiveSheet(const TBrowserTab *tab) const;
    void PostCloseOf(TEngine *engine);
    void RecordTitle(TEngine *engine, const QString &title);
    void OnAuthRequest(const struct TAuthRequest &request);
    void MoveViewIntoFullScreen();
    void MoveViewBackFromFullScreen();
    void MoveFullScreenViewToCurrentTab();

    TDb &m_db;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TBossKey> m_bossKey;
    std::unique_ptr<class TApplicationMessageHook> m_messageHook;
    std::unique_ptr<TProfileSlot> m_profileSlot;
    QPointer<TCommonThread> m_serviceWorker;
    QSemaphore m_windowBuilt; // released once by the constructor's end
    std::unique_ptr<TDomainKernel>
        m_startKernels; // read by the start-up worker, moved to DomainKernel on 2030
    TChromiumProfile *ChromiumProfile();
    TChromiumProfile *m_chromium = nullptr; // made by ChromiumProfile() on first use
    TIeHost *IeHost();
    TIeHost *m_ieHost = nullptr; // made by IeHost() on first use
    // Set by the start-up worker when the first page is one of the compatibility engine: its
    // process starts as soon as the window is built.
    std::atomic<bool> m_startPageInIe{false};
    void StartIeProcess();
    // The engine module `load` gives; when it cannot be loaded, null, and the user is told once
    // per run (the status bar says it each time).
    template <typename Module>
    Module *EngineModule(Module *(*load)(QString *error), const QString &unavailableText);
    // Tells the user once (told) that an engine cannot be used, and why on the error output.
    void TellEngineUnavailable(bool &told, const QString &error, const QString &unavailableText);
    QPointer<QWidget> m_fullScreenView;
    QPointer<TTabSheet> m_fullScreenSheet; // where the full-screen view goes back to
    std::unique_ptr<TFinishSound> m_finishSound;
    QPointer<TFormManageHistory> m_historyWindow;
    QPointer<TFormManageFav> m_manageFavWindow;
    QPointer<TFormFindWebPage> m_findWindow;
    QPointer<TFormOption> m_optionsPage; // the one options page, while its tab is open
    std::unique_ptr<QPrinter> m_printer; // page setup and printing share it
    bool m_printing = false;
    bool m_fullScreenMaximized = false;
    int m_appliedSkin = -1;
    bool m_sessionEnding = false;
    bool m_afterUncleanExit = false; // the last run of this profile slot crashed or was killed
};
