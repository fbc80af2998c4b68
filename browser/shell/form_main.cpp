/*
 * The browser's main window, built in two stages. The constructor lays out the frame, status row,
 * floating panels, menus and address bar, then starts a service worker that opens the data file,
 * loads the settings into a copy, builds the kernel table, preloads the start page's engine and
 * posts WM_COMPLETE_STARTUP. CompleteStartup takes that table, creates the history, favorites and
 * download stores and opens the first tab, while the worker waits on m_windowBuilt, released as
 * the constructor ends, before RunServiceSequence. Chromium's profile and the compatibility
 * engine's host are made on first use and cached. The Closing flag, set by closeEvent or the
 * destructor, stops late handlers, and ReleaseResources tears down in an order that lets the store
 * writer end before the stores and the data file close.
 */
#include "browser/shell/form_main.h"

#include "browser/downloads/download_queue.h"
#include "browser/downloads/finish_sound.h"
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/chromium_module.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/ie_host.h"
#include "browser/engines/profile_slot.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/history.h"
#include "browser/favorites_history/history_recorder.h"
#include "browser/favorites_history/history_suggester.h"
#include "browser/favorites_history/page_log.h"
#include "browser/services/domain_auth.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/boss_key.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_option.h"
#include "browser/shell/message_hook.h"
#include "browser/shell/page_control.h"
#include "browser/shell/shortcuts.h"
#include "browser/shell/skins.h"
#include "browser/shell/start_page.h"
#include "browser/shell/tab_keeper.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "browser/store/history_text_indexer.h"
#include "browser/store/store_writer.h"
#include "browser/tools/form_calculator.h"
#include "browser/tools/form_translate.h"
#include "browser/tools/screen_capture.h"
#include "common/common_thread.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/platform_integration.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QNetworkReply>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace
{
// The window's unmaximised size: the constructor resizes to 1026 by 741 and centres that on the
// primary screen, though showEvent then asks for the maximised state.
constexpr int kDesignWidth = 1026;
constexpr int kDesignHeight = 741;
// Fixed height of bsSkinPanelBottom, the status row under the frame.
constexpr int kStatusBarHeight = 26;

// The options page stands in for this address as a start page.
bool IsOptionsAddress(const QString &address)
{
    // Case and surrounding spaces are ignored, so " About:Config " matches. PreloadStartEngine
    // then loads no engine, and CompleteStartup opens the options tab instead of a page.
    return address.trimmed().toLower() == QLatin1String("about:config");
}
} // namespace

// The window is frameless: the frame's own minimise, maximise, restore and close buttons
// (ConnectWindowButtons) and the logo drag in eventFilter take the place of the window manager's
// title bar.
TFormMain::TFormMain(TDb &db, const QString &commandLineUrl)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), CommandLineUrl(commandLineUrl), m_db(db)
{
    setObjectName(QStringLiteral("FormMain"));
    // Both folders must exist before ConfigureEngines, whose profile slot is placed under
    // ProductDataFolder and ProgramFolder.
    ProductDataFolder = GetLocalAppDataFolder() + QStringLiteral("Quorinza/");
    TempFolder = GetTempFolder();
    MakePrivateFolder(ProductDataFolder);
    MakePrivateFolder(ProgramFolder + QStringLiteral("dat"));

    // The data file opens, and the start page's engine loads, while the window is built.
    m_config = std::make_unique<TConfig>(m_db);
    // The database is used from other threads too (the service worker opens it, the store writer
    // is posted work); the queued call moves each report onto the window's thread, where
    // ReportFailedWrite shows one box at most.
    m_db.OnWriteFailed = [this](TDbProblem problem) {
        QMetaObject::invokeMethod(
            this, [this, problem] { ReportFailedWrite(problem); }, Qt::QueuedConnection);
    };
    // Only a process with engine storage of its own opens the data file and starts.
    ConfigureEngines();
    // With slot 0 (ConfigureEngines has already told the user) no service worker runs, so
    // LoadServiceData neither opens the data file nor posts WM_COMPLETE_STARTUP.
    if (HasProfileSlot())
        StartServiceWorker();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FrameBrowser1 = new TFrameBrowser(this);
    // Stretch 1 gives the frame all the height the fixed status row leaves.
    layout->addWidget(FrameBrowser1, 1);
    BuildStatusBar();
    layout->addWidget(bsSkinPanelBottom);
    // The floating panels are children of the window outside the layout, placed by fixed
    // coordinates and raised above the frame.
    BuildFloatingPanels();
    ConnectWindowButtons();

    // Example: on a 1920 by 1080 screen at the origin the window lands at (447, 169), the halves
    // of 894 and 339 rounded down by integer division.
    resize(kDesignWidth, kDesignHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    setMinimumSize(640, 480);
    setWindowTitle(QStringLiteral("Lumetta"));
    QApplication::setApplicationName(QStringLiteral("Lumetta"));

    // TMainMenu is built from the popup menu's commands, so the popup comes first, and both exist
    // before ConnectToolbar connects their favorites actions.
    bsSkinPopupMenuBrowser1 = new TBrowserMenu(this);
    bsSkinMainMenu1 = new TMainMenu(*bsSkinPopupMenuBrowser1, this);
    // Needs the status row's download and speed buttons, made by BuildStatusBar above.
    ConnectToolbar();
    ConnectServiceCommands();
    // The address bar is handed bsSkinListBoxHistory, so BuildFloatingPanels must have run.
    BuildAddressBar();
    CreateTemplatePage();
    // TabKeeper must exist before the connection below refers to it.
    TabKeeper = new TTabKeeper(*this);
    // However a tab becomes the current one (a click, a new tab, a closed neighbour).
    connect(FrameBrowser1->Pages, &QStackedWidget::currentChanged, TabKeeper,
            [this] { TabKeeper->Show(CurrentTab()); });
    // The last page stays a spare: webNewWindow2 turns it into a compatibility-engine popup and
    // adds the next spare.
    AddSparePage();
    setAcceptDrops(true);

    // The page log is kept per profile slot number.
    PageLog = std::make_unique<TPageLog>(m_db, m_profileSlot->Number());
    StoreWriter = std::make_unique<TStoreWriter>();
    m_finishSound = std::make_unique<TFinishSound>();
    // Single-shot with a 3 s wait: QTimer::start restarts a running timer, so a burst of starts
    // yields one WM_REBUILD_FAVORITES, 3 s after the last.
    TimerRefreshFav = new QTimer(this);
    TimerRefreshFav->setSingleShot(true);
    TimerRefreshFav->setInterval(3000);
    connect(TimerRefreshFav, &QTimer::timeout, this, [this] { PostMessage(this, WM_REBUILD_FAVORITES); });
    m_bossKey = std::make_unique<TBossKey>();
    // The key hides or shows every window of the user, each its own process, as this one is.
    connect(m_bossKey.get(), &TBossKey::Pressed, this, [this] { m_bossKey->SetAllHidden(isVisible()); });
    // Pressed asks every window to hide when this one is visible and to show otherwise; the change
    // itself arrives here, for this window as for the others.
    connect(m_bossKey.get(), &TBossKey::HiddenChanged, this, [this](bool hidden) {
        if (Closing)
            return;
        if (hidden)
            hide();
        else {
            // Shown again, the window is raised and activated so it returns in front with focus.
            show();
            raise();
            activateWindow();
        }
    });
    // Once the session manager asks for data, closeEvent accepts at once, without saving the page
    // log or releasing early; the destructor does the release then.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_sessionEnding = true; });

    // Serves the shortcut keys whose captions the menus show; BuildShortcuts follows, and IeHost
    // reads Shortcuts, so both precede the StartIeProcess below.
    m_messageHook = std::make_unique<TApplicationMessageHook>(*this);
    BuildShortcuts();
    // m_startPageInIe is set by PreloadStartEngine on the service worker when the start page's
    // host is stored for the compatibility engine.
    if (m_startPageInIe)
        StartIeProcess();
    // Lets the worker, blocked in LoadServiceData, go on to RunServiceSequence, whose answers
    // reach widgets built above; anything it touches must exist before this line.
    m_windowBuilt.release();
}

TFormMain::~TFormMain()
{
    // A window destroyed without closeEvent having done the release (the session-ending path)
    // releases here.
    if (!Closing) {
        Closing = true;
        ReleaseResources();
    }
    // Every page goes before the profile that serves it.
    delete FrameBrowser1;
    // Deleted after the frame, whose sheets hold the page views; m_chromium, the profile serving
    // them, goes last.
    delete bsSkinPanelFullScreen;
    delete m_chromium;
}

// Both engines of every tab share one Chromium profile and one compatibility network, whose
// stored data (cookies, site data, cache) belong to this process's slot. A slot other than the
// usual one has none of the user's sign-ins: the user is told once why.
void TFormMain::ConfigureEngines()
{
    // Number() gives the slot: 0 when none could be taken, 1 the usual one with the user's
    // sign-ins, higher numbers another slot.
    m_profileSlot = std::make_unique<TProfileSlot>(ProductDataFolder, ProgramFolder);
    const int number = m_profileSlot->Number();
    if (number == 0) {
        // Shown at once, inside the constructor; start-up then goes on without a service worker,
        // as HasProfileSlot is false.
        ShowMessageBox(
            QStringLiteral("无法取得用户资料：其他正在运行的Lumetta已占用全部用户资料，或文件夹“%1”"
                           "不可写。\nLumetta无法启动，请先关闭其他Lumetta窗口。")
                .arg(QDir::toNativeSeparators(ProductDataFolder)),
            MB_OK | MB_ICONERROR);
    } else if (number > 1) {
        // Deferred to the event loop, so the box does not hold up building the window.
        QTimer::singleShot(0, this, [number] {
            ShowMessageBox(
                QStringLiteral(
                    "另一个正在运行的Lumetta正在使用常用的用户资料，本窗口改用用户资料%1。\n"
                    "常用资料中的网站登录和Cookies在本窗口中不可用；在本窗口中的登录保存在用户资料%1中。")
                    .arg(number),
                MB_OK | MB_ICONINFORMATION);
        });
    }
}

bool TFormMain::HasProfileSlot() const
{
    return m_profileSlot->Number() > 0;
}

// load fills error when it returns null. Chromium's failure is reported once however often
// ChromiumProfile tries again.
template <typename Module>
Module *TFormMain::EngineModule(Module *(*load)(QString *error), const QString &unavailableText)
{
    QString error;
    Module *module = load(&error);
    // Once per module: each kind of module is its own instance of this function.
    static bool told = false;
    if (!module)
        TellEngineUnavailable(told, error, unavailableText);
    return module;
}

// told is set before reporting, so the stderr line and the deferred box come once per flag, while
// the status label is rewritten on every failure; LabelStatus must already exist.
void TFormMain::TellEngineUnavailable(bool &told, const QString &error, const QString &unavailableText)
{
    if (!told) {
        told = true;
        std::fprintf(stderr, "[%s]: %s\n", "Quorinza", qPrintable(error));
        // The box waits for the event loop, so a failure met while starting a tab does not block
        // it.
        QTimer::singleShot(0, [unavailableText] { ShowMessageBox(unavailableText, MB_OK | MB_ICONWARNING); });
    }
    LabelStatus->setText(unavailableText);
}

// The compatibility engine's process starts with its first page; its pages see nothing of the
// browser's files but the engine's own folder, and the shortcut keys typed in them come here.
// Null when the engine's program is missing; the user is told once, and Chromium goes on working.
TIeHost *TFormMain::IeHost()
{
    // Only a successful build is cached: after a missing program each call checks the file again
    // and rewrites the status text.
    if (m_ieHost)
        return m_ieHost;
    TIeHostSetup setup;
    setup.Program = ProgramFolder + QStringLiteral("PelvaneIeHost");
    if (!QFileInfo(setup.Program).isExecutable()) {
        static bool told = false;
        TellEngineUnavailable(told, QStringLiteral("missing ") + setup.Program, IeUnavailableText());
        return nullptr;
    }
    setup.EngineFolder = m_profileSlot->IeFolder();
    setup.CookieFile = m_profileSlot->IeCookieFile();
    // Folders the host hides from its pages: the data folder, the product folder, Chromium's
    // storage and the folder of the program settings file.
    setup.HiddenFolders =
        QStringList{ProgramFolder + QStringLiteral("dat/"), ProductDataFolder,
                    m_profileSlot->ChromiumFolder(), QFileInfo(ProgramSettingsFile()).absolutePath()};
    // Per shortcut, key and modifier flags are OR-ed into one 32-bit value, and ShortcutUsesUp
    // gets the matching flag at the same index, so the two lists stay parallel.
    for (const TShortcuts::TShortcut &shortcut : Shortcuts->List()) {
        setup.ShortcutKeys << (quint32(shortcut.Key) | quint32(shortcut.Modifiers));
        setup.ShortcutUsesUp << shortcut.UsesUpKey;
    }
    m_ieHost = new TIeHost(std::move(setup), this);
    // Sign-in requests from the host go to webAuthenticate, which answers false once Closing is
    // set.
    m_ieHost->SignIn = [this](const QUrl &url, const QString &realm, QString *user, QString *password) {
        return webAuthenticate(url, realm, user, password);
    };
    return m_ieHost;
}

void TFormMain::StartIeProcess()
{
    if (TIeHost *host = IeHost())
        host->Start();
}

// Made once; null while the Chromium module cannot be loaded, and then each call tries the load
// again through EngineModule.
TChromiumProfile *TFormMain::ChromiumProfile()
{
    if (m_chromium)
        return m_chromium;
    TChromiumModule *module = EngineModule(&ChromiumModule, ChromiumUnavailableText());
    if (!module)
        return nullptr;
    const QString storage = m_profileSlot->ChromiumFolder();
    // An empty storage path is passed on unchanged; only a named folder is created, as private.
    if (!storage.isEmpty())
        MakePrivateFolder(storage);
    m_chromium = module->NewProfile(storage, this);
    // Downloads started in any Chromium page reach RequestDownload, and internal page requests
    // reach InternalPage.
    connect(m_chromium, &TChromiumProfile::DownloadRequested, this, &TFormMain::RequestDownload);
    m_chromium->ServeInternalPages([this](const QUrl &url, std::function<void(const QByteArray &)> answer) {
        InternalPage(url, answer);
    });
    return m_chromium;
}

void TFormMain::BuildAddressBar()
{
    TAddressBarCallbacks addressBar;
    addressBar.NavigateCurrentTab = [this](const QString &url) { NavigateCurrentTab(url); };
    addressBar.OpenInNewTab = [this](const QString &url, int kernel) { OpenInNewTab(url, kernel); };
    addressBar.HasCurrentTab = [this] { return CurrentTab() != nullptr; };
    addressBar.CurrentAddress = [this] {
        TBrowserTab *tab = CurrentTab();
        if (!tab)
            return QString();
        TEngine *engine = VisibleEngine(tab);
        // A tab with no visible engine reports "about:config", the address IsOptionsAddress
        // recognises for the options page.
        return engine ? engine->Address() : QStringLiteral("about:config");
    };
    // The history store arrives with message 2030, after the address bar exists.
    addressBar.HistoryLike = [this](const QString &text, std::function<void(const QStringList &)> show) {
        // Before CompleteStartup makes HistorySuggester, each query gets an empty list at once.
        if (HistorySuggester)
            HistorySuggester->Ask(text, std::move(show));
        else
            show(QStringList());
    };
    addressBar.Closing = [this] { return Closing.load(); };
    AddressBar = std::make_unique<TAddressBar>(*FrameBrowser1, bsSkinListBoxHistory, std::move(addressBar));
}

void TFormMain::BuildStatusBar()
{
    bsSkinPanelBottom = new QWidget(this);
    bsSkinPanelBottom->setObjectName(QStringLiteral("bsSkinPanelBottom"));
    bsSkinPanelBottom->setAttribute(Qt::WA_StyledBackground);
    bsSkinPanelBottom->setFixedHeight(kStatusBarHeight);
    auto *row = new QHBoxLayout(bsSkinPanelBottom);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(8);
    LabelAd = new QLabel(bsSkinPanelBottom);
    LabelAd->setObjectName(QStringLiteral("LabelAd"));
    LabelStatus = new QLabel(bsSkinPanelBottom);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextFormat(Qt::PlainText); // pages write it
    LabelStatus->setMinimumWidth(0);
    // Ignored width: a long status text is cut by the label instead of widening the row and the
    // window.
    LabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bsSkinSpeedButtonDownload = new QToolButton(bsSkinPanelBottom);
    bsSkinSpeedButtonDownload->setObjectName(QStringLiteral("bsSkinSpeedButtonDownload"));
    bsSkinSpeedButtonDownload->setText(QStringLiteral("下载"));
    bsSkinSpeedButtonSpeed = new QToolButton(bsSkinPanelBottom);
    bsSkinSpeedButtonSpeed->setObjectName(QStringLiteral("bsSkinSpeedButtonSpeed"));
    bsSkinSpeedButtonSpeed->setText(QStringLiteral("加速"));
    for (QToolButton *b : {bsSkinSpeedButtonDownload, bsSkinSpeedButtonSpeed}) {
        // Auto-raise and no focus: clicking them leaves keyboard focus in the page.
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    LabelScale = new QLabel(QStringLiteral("100%"), bsSkinPanelBottom);
    LabelScale->setObjectName(QStringLiteral("LabelScale"));
    row->addWidget(LabelAd);
    row->addWidget(LabelStatus, 1);
    row->addWidget(bsSkinSpeedButtonDownload);
    row->addWidget(bsSkinSpeedButtonSpeed);
    row->addWidget(LabelScale);
}

void TFormMain::BuildFloatingPanels()
{
    PanelConfirm = new QWidget(this);
    PanelConfirm->setObjectName(QStringLiteral("PanelConfirm"));
    PanelConfirm->setAttribute(Qt::WA_StyledBackground);
    // 95 px from the top, 41 px high, the window's width; resizeEvent repeats this geometry so the
    // width follows the window.
    PanelConfirm->setGeometry(0, 95, width(), 41);
    auto *confirmRow = new QHBoxLayout(PanelConfirm);
    confirmRow->setContentsMargins(12, 0, 12, 0);
    LabelConfirm = new QLabel(PanelConfirm);
    LabelConfirm->setObjectName(QStringLiteral("LabelConfirm"));
    confirmRow->addWidget(LabelConfirm);
    confirmRow->addStretch();
    bsSkinButtonYes = new QPushButton(QStringLiteral("是"), PanelConfirm);
    bsSkinButtonYes->setObjectName(QStringLiteral("bsSkinButtonYes"));
    bsSkinButtonNo = new QPushButton(QStringLiteral("否"), PanelConfirm);
    bsSkinButtonNo->setObjectName(QStringLiteral("bsSkinButtonNo"));
    for (QPushButton *button : {bsSkinButtonYes, bsSkinButtonNo}) {
        button->setFixedSize(54, 25);
        confirmRow->addWidget(button);
    }
    // Yes restores the last run's pages; No only hides the panel.
    connect(bsSkinButtonYes, &QPushButton::clicked, this, &TFormMain::RestoreLastPages);
    connect(bsSkinButtonNo, &QPushButton::clicked, PanelConfirm, &QWidget::hide);
    PanelConfirm->hide();

    bsSkinListBoxHistory = new QListWidget(this);
    bsSkinListBoxHistory->setObjectName(QStringLiteral("bsSkinListBoxHistory"));
    // Only y is fixed, at 65; x stays where the list is.
    bsSkinListBoxHistory->move(bsSkinListBoxHistory->x(), 65);
    bsSkinListBoxHistory->setFrameShape(QFrame::NoFrame);
    bsSkinListBoxHistory->hide();

    bsSkinPanelChangeSkin = new TSkinChooser(this);
    bsSkinPanelChangeSkin->move(567, 31);
    // Applied at once, then written as setting 1.
    connect(bsSkinPanelChangeSkin, &TSkinChooser::SkinChosen, this, [this](int index) {
        ApplySkin(index);
        m_config->WriteSetting(1, QString::number(index));
    });

    bsSkinPanelFullScreen = new QWidget(this);
    bsSkinPanelFullScreen->setObjectName(QStringLiteral("bsSkinPanelFullScreen"));
    bsSkinPanelFullScreen->setAttribute(Qt::WA_StyledBackground);
    // Only the panel itself: a page view inside it keeps its own colours.
    bsSkinPanelFullScreen->setStyleSheet(QStringLiteral("#bsSkinPanelFullScreen { background: black; }"));
    auto *fullScreenLayout = new QVBoxLayout(bsSkinPanelFullScreen);
    fullScreenLayout->setContentsMargins(0, 0, 0, 0);
    bsSkinPanelFullScreen->hide();

    // The later raise wins: the confirm panel ends above the history list, both above the frame.
    bsSkinListBoxHistory->raise();
    PanelConfirm->raise();
}

void TFormMain::ConnectWindowButtons()
{
    TFrameBrowser *f = FrameBrowser1;
    connect(f->bsSkinSpeedButtonMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    // The buttons are switched before the window state, because IsMaximizedState reads the Restore
    // button, not the window.
    connect(f->bsSkinSpeedButtonMax, &QToolButton::clicked, this, [this] {
        SetMaximizedButtons(true);
        showMaximized();
    });
    connect(f->bsSkinSpeedButtonRestore, &QToolButton::clicked, this, [this] {
        SetMaximizedButtons(false);
        showNormal();
    });
    connect(f->bsSkinSpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(f->bsSkinSpeedButtonSkin, &QToolButton::clicked, this, &TFormMain::ToggleSkinChooser);
    // ImageLogo and ImageKernel get their clicks through eventFilter.
    f->ImageLogo->installEventFilter(this);
    f->ImageKernel->installEventFilter(this);
    // Starts in the maximised look, matching the state showEvent requests.
    SetMaximizedButtons(true);

    connect(f->bsSkinSpeedButtonNewTab, &QToolButton::clicked, this,
            [this] { OpenInNewTab(ServiceHomeUrl, 0); });
    connect(f->PageControl1, &TPageControl::Changed, this, &TFormMain::PageControl1Change);
    // Closing a tab is posted, so it runs after the tab control's own handling of the click has
    // returned.
    connect(f->PageControl1, &TPageControl::CloseRequested, this,
            [this](int index) { PostMessage(this, WM_CLOSE_TAB, index); });
    // A sheet whose Tag finds no tab record gets a default TTabLook.
    f->PageControl1->LookOf = [this](const TTabSheet *sheet) {
        TTabLook look;
        if (const TBrowserTab *tab = FindTab(sheet->Tag)) {
            look.Loaded = tab->Loaded;
            look.IsOptions = tab->Kernel == KernelOptions;
            look.IconFile = tab->IconFile;
        }
        return look;
    };
}

void TFormMain::ConnectToolbar()
{
    TFrameBrowser *f = FrameBrowser1;
    connect(f->bsSkinSpeedButtonBack, &QToolButton::clicked, this, &TFormMain::bsSkinSpeedButtonBackClick);
    connect(f->bsSkinSpeedButtonForward, &QToolButton::clicked, this,
            &TFormMain::bsSkinSpeedButtonForwardClick);
    connect(f->bsSkinSpeedButtonRefresh, &QToolButton::clicked, this,
            &TFormMain::bsSkinSpeedButtonRefreshClick);
    connect(f->bsSkinSpeedButtonStop, &QToolButton::clicked, this, &TFormMain::bsSkinSpeedButtonStopClick);
    connect(f->bsSkinSpeedButtonHome, &QToolButton::clicked, this, &TFormMain::bsSkinSpeedButtonHomeClick);

    TBrowserMenu *menu = bsSkinPopupMenuBrowser1;
    // Opens below the button, its left edge at the button's left.
    connect(f->bsSkinSpeedButtonMenu, &QToolButton::clicked, this, [menu, f] {
        menu->popup(f->bsSkinSpeedButtonMenu->mapToGlobal(QPoint(0, f->bsSkinSpeedButtonMenu->height())));
    });
    connect(menu->NPopNewTab, &QAction::triggered, this,
            [this] { OpenInNewTab(ServiceHomeUrl, KernelChromium); });
    connect(menu->NPopNewWin, &QAction::triggered, this, &TFormMain::OpenNewWindow);
    connect(menu->NPopFullScreen, &QAction::triggered, this, &TFormMain::ToggleFullScreen);
    connect(menu->NPopSkin, &QAction::triggered, this, &TFormMain::ToggleSkinChooser);
    connect(menu->NPopInternetOption, &QAction::triggered, this, &TFormMain::NInternetOptionClick);
    connect(menu->NPopOption, &QAction::triggered, this, &TFormMain::OpenOptionsTab);
    connect(menu->NPopFavoriteAdd, &QAction::triggered, this, &TFormMain::AddCurrentPageToFavorites);
    connect(menu->NPopFavoriteManage, &QAction::triggered, this, &TFormMain::OpenFavoritesManager);
    connect(menu->NPopImportExport, &QAction::triggered, this, &TFormMain::OpenImportExport);
    connect(menu->NPopFavoriteView, &QAction::triggered, this, &TFormMain::ToggleFavoritesBar);
    // The hidden menu bar's favorites actions lead to the same commands as the popup's.
    const TMainMenu *mainMenu = bsSkinMainMenu1;
    connect(mainMenu->NFavoriteAdd, &QAction::triggered, this, &TFormMain::AddCurrentPageToFavorites);
    connect(mainMenu->NFavoriteManage, &QAction::triggered, this, &TFormMain::OpenFavoritesManager);
    connect(mainMenu->NImportExport, &QAction::triggered, this, &TFormMain::OpenImportExport);
    connect(mainMenu->NFavView, &QAction::triggered, this, &TFormMain::ToggleFavoritesBar);
    connect(menu->NPopViewHistory, &QAction::triggered, this, &TFormMain::OpenHistoryWindow);
    connect(menu->NPopDownManage, &QAction::triggered, this, &TFormMain::OpenDownloadManager);
    connect(bsSkinSpeedButtonDownload, &QToolButton::clicked, this, &TFormMain::OpenDownloadManager);
    connect(f->SpeedButtonFav, &QToolButton::clicked, this, &TFormMain::AddCurrentPageToFavorites);
    connect(f->SpeedButtonTranslate, &QToolButton::clicked, this,
            [f] { OpenFormTranslate(f->SpeedButtonTranslate); });
    connect(f->SpeedButtonScreenshot, &QToolButton::clicked, this, [this] { OpenFormScreenCapture(this); });
    connect(f->SpeedButtonCalc, &QToolButton::clicked, this, [f] {
        // Modal: exec returns when the calculator closes, and the object ends with the lambda's
        // scope.
        TFormCalculator calculator(f);
        calculator.PlaceBeside(f->SpeedButtonCalc);
        calculator.exec();
    });
    f->ImageFavAdd->installEventFilter(this);
    ConnectPageCommands();
    connect(menu->NPopDeleteCache, &QAction::triggered, this, &TFormMain::NDeleteCacheClick);
    connect(bsSkinSpeedButtonSpeed, &QToolButton::clicked, this, &TFormMain::NDeleteCacheClick);
    // Captions start as for Chromium, the engine of a new tab.
    UpdateIeOnlyCaptions(KernelChromium);
}

// The desktop's own network and proxy settings, when such a tool is installed.
void TFormMain::NInternetOptionClick()
{
    // Tried in order; the first program found on the path runs detached with the rest of its list
    // as arguments. Without gnome-control-center but with kcmshell5, "kcmshell5 proxy" starts.
    const QList<QStringList> tools = {{QStringLiteral("gnome-control-center"), QStringLiteral("network")},
                                      {QStringLiteral("kcmshell5"), QStringLiteral("proxy")},
                                      {QStringLiteral("nm-connection-editor")}};
    for (const QStringList &tool : tools) {
        const QString program = QStandardPaths::findExecutable(tool.first());
        if (!program.isEmpty()) {
            QProcess::startDetached(program, tool.mid(1));
            return;
        }
    }
    ShowMessageBox(QStringLiteral("没有找到系统的网络设置程序。"), MB_OK | MB_ICONINFORMATION);
}

void TFormMain::ToggleSkinChooser()
{
    bsSkinPanelChangeSkin->setVisible(!bsSkinPanelChangeSkin->isVisible());
    // Raised so the chooser shows above the page views.
    bsSkinPanelChangeSkin->raise();
}

void TFormMain::SetMaximizedButtons(bool maximized)
{
    FrameBrowser1->bsSkinSpeedButtonRestore->setVisible(maximized);
    FrameBrowser1->bsSkinSpeedButtonMax->setVisible(!maximized);
}

bool TFormMain::IsMaximizedState() const
{
    // The button's own hidden flag, not isVisible(), so the answer holds while the window is
    // hidden or minimised.
    return !FrameBrowser1->bsSkinSpeedButtonRestore->isHidden();
}

void TFormMain::StartWindowDrag()
{
    // A maximised window is not moved; startSystemMove lets the window manager drag the frameless
    // window.
    if (!IsMaximizedState() && windowHandle())
        windowHandle()->startSystemMove();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Clicks on the two images act on release; returning true keeps the event from them.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == FrameBrowser1->ImageKernel) {
            ImageKernelClick();
            return true;
        }
        if (watched == FrameBrowser1->ImageFavAdd) {
            AddCurrentPageToFavorites();
            return true;
        }
    }
    // The logo starts a drag on press, as a title bar would.
    if (watched == FrameBrowser1->ImageLogo && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        StartWindowDrag();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // After start-up, each activation hands keyboard focus to the current tab's page.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FirstShow && !Closing && InitDone) {
        if (TEngine *engine = VisibleEngine(CurrentTab()))
            engine->View()->setFocus();
    }
    // The window manager may maximise or restore on its own (double click, keyboard).
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && !FullScreen)
        SetMaximizedButtons(isMaximized());
}

void TFormMain::ApplySkin(int index)
{
    // Example: a stored -1 or kSkinCount becomes 0, and that 0 is also what m_config->Skin keeps.
    if (index < 0 || index >= kSkinCount)
        index = 0;
    m_config->Skin = index;
    PaintSkin(index);
}

void TFormMain::PaintSkin(int index)
{
    // Restyling the whole window is the costly part of start-up's second stage.
    if (index == m_appliedSkin)
        return;
    // m_appliedSkin records what is painted, apart from m_config->Skin, the choice; showEvent
    // paints 0 before the choice is known.
    m_appliedSkin = index;
    setStyleSheet(SkinStyleSheet(index));
    FrameBrowser1->InkControls(ControlInk(SkinColor(index)), ControlInk(SkinPanelColor(index)));
}

void TFormMain::ToggleFullScreen()
{
    // Flipped first: the branches below act on the new state.
    FullScreen = !FullScreen;
    if (FullScreen) {
        bsSkinPanelBottom->hide();
        bsSkinPanelFullScreen->setGeometry(rect());
        bsSkinPanelFullScreen->show();
        bsSkinPanelFullScreen->raise();
        // Remembers whether full screen itself maximised the window: from a normal window the flag
        // is true and leaving goes back to normal; an already maximised window stays maximised
        // after.
        m_fullScreenMaximized = !IsMaximizedState();
        if (m_fullScreenMaximized) {
            SetMaximizedButtons(true);
            showMaximized();
        }
        MoveViewIntoFullScreen();
    } else {
        bsSkinPanelBottom->show();
        bsSkinPanelFullScreen->hide();
        // The view goes back to its sheet before every engine is marked and the current one laid
        // out there again.
        MoveViewBackFromFullScreen();
        MarkAllForRelayout();
        RelayoutEngine(CurrentTab());
        if (m_fullScreenMaximized) {
            SetMaximizedButtons(false);
            showNormal();
        }
    }
}

void TFormMain::MoveViewIntoFullScreen()
{
    const TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    // The options page fills the whole panel: its gap below the toolbar is left behind.
    if (TEngine *engine = VisibleEngine(tab))
        m_fullScreenView = engine->View();
    else if (tab->Kernel == KernelOptions)
        m_fullScreenView = m_optionsPage;
    // No engine and not the options tab: nothing moves.
    if (!m_fullScreenView)
        return;
    m_fullScreenSheet = qobject_cast<TTabSheet *>(m_fullScreenView->parentWidget());
    // Adding to the panel's layout reparents the view into the panel; the sheet it came from is
    // kept to give it back.
    bsSkinPanelFullScreen->layout()->addWidget(m_fullScreenView);
    m_fullScreenView->show();
}

void TFormMain::MoveFullScreenViewToCurrentTab()
{
    // Returns the previous tab's view to its sheet before the current tab's view is taken.
    MoveViewBackFromFullScreen();
    MoveViewIntoFullScreen();
}

void TFormMain::MoveViewBackFromFullScreen()
{
    // The pointer is cleared first, so a second call, such as the one in ReleaseResources, does
    // nothing.
    if (!m_fullScreenView)
        return;
    QWidget *view = m_fullScreenView;
    m_fullScreenView = nullptr;
    bsSkinPanelFullScreen->layout()->removeWidget(view);
    // With no sheet recorded, the view stays a child of the panel, only out of its layout.
    if (m_fullScreenSheet) {
        view->setParent(m_fullScreenSheet);
        view->setGeometry(m_fullScreenSheet->EngineArea());
        view->show();
    }
}

void TFormMain::RegisterBossKey()
{
    // Unregistering first means a changed key replaces the old one, and a disabled key leaves none
    // registered.
    m_bossKey->Unregister();
    if (m_config->BossKeyEnabled)
        m_bossKey->Register(m_config->BossKey);
}

void TFormMain::StartServiceWorker()
{
    auto *worker = new TCommonThread(this);
    // The worker runs LoadServiceData, which hands its results over through queued calls and
    // blocks on m_windowBuilt.
    worker->Synchronized = false;
    worker->RunCount = 1;
    worker->SetMethod([this] { LoadServiceData(); });
    m_serviceWorker = worker;
    worker->start();
}

// Runs on the service worker. The file opens, the settings are copied, the kernel table is made
// before the start engine is chosen from it, WM_COMPLETE_STARTUP is posted, and the wait for the
// constructor's end comes last.
void TFormMain::LoadServiceData()
{
    m_db.OpenOrCreate(ProgramFolder + QStringLiteral("dat/data.dat"));
    // The settings and the download folder are made here and handed over on the interface
    // thread, just before 2030: the window reads them there meanwhile (Alt+Home, the options).
    TConfig loaded(m_db);
    loaded.LoadSettings();
    // Slicing copies just the TSettings part, a value the queued lambda can carry after loaded is
    // gone.
    const TSettings settings = loaded;
    const QString downloadFolder = PrepareDownloadFolder();
    QMetaObject::invokeMethod(
        this,
        [this, settings, downloadFolder] {
            // Only the TSettings base of the window's TConfig is replaced; the rest of m_config
            // stays.
            static_cast<TSettings &>(*m_config) = settings;
            DownloadFolder = downloadFolder;
        },
        Qt::QueuedConnection);
    // Handed to the window with 2030; read here to choose the start page's engine.
    m_startKernels = std::make_unique<TDomainKernel>(m_db);
    // Chosen from the settings just read, not from m_config, which may not have them yet.
    PreloadStartEngine(StartPage(settings));
    PostMessage(this, WM_COMPLETE_STARTUP);
    // The service's answers go to the address bar, the panels and the kernel table.
    m_windowBuilt.acquire();
    RunServiceSequence();
}

// Mapping an engine's libraries is the longest single step of a start: the start page's engine
// is loaded here, beside the building of the window. The compatibility engine's process starts
// on the interface thread (bubblewrap ends it with the thread that started it): at the end of
// the window's building when this was quicker, else at once after.
void TFormMain::PreloadStartEngine(const QString &page)
{
    if (IsOptionsAddress(page))
        return;
    // Any kernel other than the compatibility engine, none stored included, loads Chromium; the
    // result is dropped, only the loading counts.
    if (m_startKernels->FindKernel(page).Kernel != KernelIe) {
        ChromiumModule();
        return;
    }
    // Read by the constructor at its end; the queued call below runs StartIeProcess on the
    // interface thread once its loop turns.
    m_startPageInIe = true;
    QMetaObject::invokeMethod(
        this, [this] { StartIeProcess(); }, Qt::QueuedConnection);
}

QString TFormMain::StartPage(const TSettings &settings) const
{
    // Precedence: the command-line address, then the stored home page, then StartPageAddress when
    // none is set.
    if (!CommandLineUrl.isEmpty())
        return CommandLineUrl;
    return settings.HomePage.isEmpty() ? QString::fromLatin1(StartPageAddress) : settings.HomePage;
}

void TFormMain::InternalPage(const QUrl &url, std::function<void(const QByteArray &)> answer)
{
    // Only requests to the start page's host get a page; any other host, or a request during
    // close, gets an empty answer.
    if (Closing || url.host() != QUrl(QString::fromLatin1(StartPageAddress)).host()) {
        answer(QByteArray());
        return;
    }
    QList<TStartPageLink> favorites;
    // Each fixed favorite gives its fav_name and fav_url as one link.
    for (const QJsonValue &fav : FixedFavorites.toArray())
        favorites.append(
            {fav[QStringLiteral("fav_name")].toString(), fav[QStringLiteral("fav_url")].toString()});
    // The search form uses the address bar's selected engine with an empty query.
    const QString queryAddress = SearchQueryAddress(AddressBar->SearchEngineIndex(), QString());
    if (!History) {
        // Before CompleteStartup makes History, the page comes without most-visited sites.
        answer(StartPageHtml(queryAddress, favorites, {}));
        return;
    }
    // Read on the writer's thread, after the visits handed to it: the writer ends before History
    // goes, and an answer that finds the window gone is dropped with it.
    THistory &history = *History;
    StoreWriter->Post([this, &history, queryAddress, favorites, answer] {
        QList<TStartPageLink> mostVisited;
        // At most eight sites, read on the writer's thread; the HTML itself is built back on the
        // window's thread.
        for (const THistoryInfo &row : history.MostVisited(8))
            mostVisited.append({row.site_name, row.site_url});
        QMetaObject::invokeMethod(
            this, [=] { answer(StartPageHtml(queryAddress, favorites, mostVisited)); }, Qt::QueuedConnection);
    });
}

// Closing stops a start-up that arrives after the window has closed.
void TFormMain::CompleteStartup()
{
    if (Closing)
        return;
    // The table made on the worker becomes the window's before OfferNewDataFile, which may reload
    // it through DomainKernel.
    DomainKernel = std::move(m_startKernels);
    OfferNewDataFile();
    // The stores come after OfferNewDataFile, which may switch to a new data file.
    History = std::make_unique<THistory>(m_db);
    HistoryRecorder = std::make_unique<THistoryRecorder>(*History, *StoreWriter);
    HistorySuggester = std::make_unique<THistorySuggester>(*History);
    Favorites = std::make_unique<TFavorites>(m_db);
    DownloadQueue = std::make_unique<TDownloadQueue>(m_db, *StoreWriter, this);
    // The status row's download button follows the queue's active count.
    DownloadQueue->OnActiveCountChanged = [this](int count) { ShowActiveDownloads(count); };
    ShowKernelIcon(KernelChromium);
    // The start page opens directly, in the engine its host is stored for; the first tab is
    // never opened in the background.
    const QString startPage = StartPage(*m_config);
    // startPage comes from m_config, whose settings the worker handed over with a queued call.
    if (IsOptionsAddress(startPage)) {
        OpenOptionsTab();
        StartHistoryTextIndex();
    } else
        OpenTab(startPage, KernelChromium, false);
    PlaceNewTabButton();
    BuildFavorites();
    // After a crash the pages of that run are offered whatever the start-up setting and the
    // command line say.
    m_afterUncleanExit = m_profileSlot->LeftByEndedProcess();
    // Example: a command-line start after a clean exit offers nothing; the same start after an
    // unclean exit offers the pages.
    if (CommandLineUrl.isEmpty() || m_afterUncleanExit)
        OfferRestore();
    KeepPageLog();
    // The first show may have run before the settings were loaded; the stored skin applies now
    // (and costs nothing when it is the one already shown).
    ApplySkin(m_config->Skin);
    // Registered once the settings are loaded, as BossKeyEnabled and BossKey come from them.
    RegisterBossKey();
    SetBrowserEmulation(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // From here changeEvent hands focus to the page on activation.
    InitDone = true;
    WarnOfExposedService();

    AskToBecomeDefaultBrowser();
}

// Asked at every start until the user ticks "不再询问", which switches the check off: an
// unchecked browser leaves the user's default browser alone.
void TFormMain::AskToBecomeDefaultBrowser()
{
    // Skipped when the check is off or the desktop already names "Quorinza" as the default
    // browser's id.
    if (!m_config->CheckDefaultBrowser || GetDefaultBrowserProgId() == QLatin1String("Quorinza"))
        return;
    bool neverAgain = false;
    if (ShowMessageBox(QStringLiteral("确定要将“Lumetta”设置为默认浏览器吗？"), MB_YESNO | MB_ICONQUESTION,
                       QStringLiteral("不再询问"), &neverAgain) == IDYES)
        RegisterAsDefaultBrowser(QCoreApplication::applicationFilePath());
    if (neverAgain) {
        m_config->CheckDefaultBrowser = false;
        // Setting 13 is written as "0" so the check stays off at later starts.
        m_config->WriteSetting(13, QStringLiteral("0"));
    }
}

void TFormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show paints and maximises; later shows, as by the boss key, keep the window's
    // state.
    if (!FirstShow)
        return;
    FirstShow = false;
    // The settings may not be loaded yet: skin 0 is painted, the stored choice stays.
    PaintSkin(0);
    SetMaximizedButtons(true);
    // Before the window is mapped, so the window manager maps it maximised: a request after
    // the mapping can reach it before it manages the window, and is lost.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the confirm panel the window's width.
    PanelConfirm->setGeometry(0, 95, width(), 41);
    if (FullScreen)
        bsSkinPanelFullScreen->setGeometry(rect());
    // Tab widths and the new-tab button follow the width; every engine is marked for relayout, and
    // only the current one is laid out now.
    UpdateTabWidth();
    PlaceNewTabButton();
    MarkAllForRelayout();
    RelayoutEngine(CurrentTab());
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    const QUrl &first = urls.first();
    // Only the first URL opens, a local file by its path: dropping three files opens the first
    // one's path in one new tab.
    OpenInNewTab(first.isLocalFile() ? first.toLocalFile() : first.toString(), KernelChromium);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A repeated close, or one during session end, is accepted without repeating the release.
    if (m_sessionEnding || Closing) {
        event->accept();
        return;
    }
    Closing = true;
    // The options page writes a setting when its control is left: the one still focused counts too.
    if (m_optionsPage)
        m_optionsPage->LeaveFocusedControl();
    // Saved while the stores still exist, before the release below.
    SavePageLog();
    // Freeing the tabs and the stores takes a while with a big profile: the window goes first.
    hide();
    ReleaseResources();
    event->accept();
}

void TFormMain::StopServiceWorker()
{
    if (!m_serviceWorker)
        return;
    // Stop, then wait for the thread to end, so LoadServiceData no longer touches m_db or the
    // window during the release.
    m_serviceWorker->Stop();
    m_serviceWorker->wait();
}

void TFormMain::ReleaseResources()
{
    StopServiceWorker();
    // Input goes first: the hook, the shortcuts and the address bar are released before the tabs
    // they act on.
    m_messageHook.reset();
    Shortcuts.reset();
    AddressBar.reset();
    // The full-screen view returns to its sheet before TabMap is cleared.
    MoveViewBackFromFullScreen();
    TabMap.clear();
    DomainKernel.reset();
    // Pending visits, download states and page-log writes go to the file before the stores and
    // the file close.
    DownloadQueue.reset();
    PageLogKeeper.reset();
    HistoryTextIndexer.reset();
    HistorySuggester.reset();
    HistoryRecorder.reset();
    StoreWriter.reset();
    // Cleared once the writer has ended; failures after this point show no box.
    m_db.OnWriteFailed = nullptr;
    History.reset();
    Favorites.reset();
    PageLog.reset();
    // Only signal connections to this window are cut; InternalPage checks Closing for the
    // profile's page requests.
    if (m_chromium)
        disconnect(m_chromium, nullptr, this, nullptr);
    m_bossKey->Unregister();
    setAcceptDrops(false);
    // The data file closes last, after every store released above.
    m_db.Close();
}
