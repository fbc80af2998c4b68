#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <unordered_map>

class QAction;
class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QWebEngineProfile;
class TChromiumEngine;
class TDomainKernel;
class TEngine;
class TIeEngine;
class TTabSheet;
struct TBrowserTab;
class QToolButton;
class TBossKey;
class TCommonThread;
class TConfig;
class TDb;
class TFrameBrowser;
class TSkinChooser;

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
    TFrameBrowser *FrameBrowser1;
    QWidget *bsSkinPanelBottom;
    QLabel *LabelAd;
    QLabel *LabelStatus;
    QToolButton *bsSkinSpeedButtonDownload;
    QToolButton *bsSkinSpeedButtonSpeed;
    QLabel *LabelScale;
    QWidget *PanelConfirm;
    QLabel *LabelConfirm;
    QListWidget *bsSkinListBoxHistory;
    TSkinChooser *bsSkinPanelChangeSkin;
    QWidget *bsSkinPanelFullScreen;

    void ApplySkin(int index);
    void ToggleFullScreen();
    void RegisterBossKey();
    bool IsMaximizedState() const;
    // Starts a system move of the window; only while it is not maximised.
    void StartWindowDrag();

    // The start-up worker's work: open the data file, prepare the download folder,
    // load the settings and post 2030.
    void LoadServiceData();
    void CompleteStartup();

    // Tabs and their engines (tabs.cpp).
    std::unordered_map<QString, std::unique_ptr<TBrowserTab>> TabMap; // tab id as decimal text
    int TabIdCounter = 1;
    int IeBusyCount = 0;
    std::unique_ptr<TDomainKernel> DomainKernel;
    // Menu items whose captions say when they need the IE kernel.
    QAction *NPopSaveImage;
    QAction *NPopPrintPreview;
    QAction *NPopPageSetup;

    TBrowserTab *CurrentTab() const;
    TBrowserTab *FindTab(int id) const;
    TEngine *VisibleEngine(const TBrowserTab *tab) const;
    TChromiumEngine *CreateChromiumEngine(TTabSheet *sheet);
    TIeEngine *CreateIeEngine(TTabSheet *sheet);
    void OpenInNewTab(const QString &url, int kernel);
    void NavigateCurrentTab(const QString &url);
    void ImageKernelClick();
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

    // Engine events (engine_events.cpp).
    void OnAddressChange(TEngine *engine, const QString &address);
    void OnTitleChange(TEngine *engine, const QString &title);

    // Filled from the service configuration; the new-tab button and Ctrl+T open it.
    QString ServiceHomeUrl;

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
    void SetMaximizedButtons(bool maximized);
    void ReleaseResources();
    void StopServiceWorker();
    void CreateTemplatePage();
    void ConnectChromiumEvents(TChromiumEngine *engine);
    void ConnectIeEvents(TIeEngine *engine);
    TBrowserTab *TabOfEngine(const QWidget *engineView) const;
    void MoveViewIntoFullScreen();
    void MoveViewBackFromFullScreen();

    TDb &m_db;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TBossKey> m_bossKey;
    std::unique_ptr<class TApplicationMessageHook> m_messageHook;
    QPointer<TCommonThread> m_serviceWorker;
    QWebEngineProfile *m_profile;
    QNetworkAccessManager *m_ieNetwork;
    QPointer<QWidget> m_fullScreenView;
    bool m_fullScreenMaximized = false;
    bool m_sessionEnding = false;
};
