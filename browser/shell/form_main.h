#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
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

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildStatusBar();
    void BuildFloatingPanels();
    void ConnectWindowButtons();
    void SetMaximizedButtons(bool maximized);
    void ReleaseResources();
    void StopServiceWorker();

    TDb &m_db;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TBossKey> m_bossKey;
    std::unique_ptr<class TApplicationMessageHook> m_messageHook;
    QPointer<TCommonThread> m_serviceWorker;
    bool m_fullScreenMaximized = false;
    bool m_sessionEnding = false;
};
