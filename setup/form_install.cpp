#include "setup/form_install.h"

#include "browser/services/service_endpoints.h"
#include "common/common_thread.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/platform_integration.h"
#include "common/window_move.h"
#include "setup/desktop_entries.h"
#include "setup/loading_image.h"
#include "setup/setup_pictures.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QUrl>

namespace
{
// The window's own messages: the payload has been checked (2025), the installation has ended
// (2026). Each carries an error text, empty when the step succeeded.
constexpr TMessage WM_SETUP_EXTRACTED = static_cast<TMessage>(2025);
constexpr TMessage WM_SETUP_INSTALLED = static_cast<TMessage>(2026);

constexpr int ClientWidth = 502;
constexpr int ClientHeight = 384;
constexpr int ExpandedHeight = 426;
// Bound of each wait for a file or folder to appear, in steps of 50 ms.
constexpr int WaitStepMs = 50;
constexpr int WaitBoundMs = 5000;

const QColor BorderColor(0xF0, 0xF0, 0xF0);

// Repeats `attempt` every 50 ms until it holds or the bound has passed.
bool WaitFor(const std::function<bool()> &attempt)
{
    for (int waited = 0;; waited += WaitStepMs) {
        if (attempt())
            return true;
        if (waited >= WaitBoundMs)
            return false;
        QThread::msleep(WaitStepMs);
    }
}

void Post(QObject *receiver, TMessage message, const QString &error)
{
    PostMessage(receiver, message, std::make_unique<QString>(error));
}

QLabel *MakeLabel(QWidget *parent, const QString &text, const QRect &place, const QColor &colour,
                  Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(alignment);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}
} // namespace

TFormInstall::TFormInstall(const QString &carrierFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_payload(carrierFile)
{
    // Start step 1: the folders and the paths that follow from them.
    ProductDataFolder = GetLocalAppDataFolder() + QStringLiteral("Quorinza/");
    TempFolder = GetTempFolder();
    LicenseUrl = ServiceBaseUrl() + QStringLiteral("license.html");

    setWindowTitle(QStringLiteral("Lumetta安装"));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));

    ImageBackground = new QLabel(this);
    ImageBackground->setGeometry(1, 16, 500, 367);
    ImageBackground->setPixmap(SetupBackground(ImageBackground->size()));
    ImageBackground->installEventFilter(this);

    const QString flatButton = QStringLiteral("QToolButton { border: none; color: #606060; background: "
                                              "transparent; } QToolButton:hover { background: #E8E8E8; }");
    SpeedButtonMin = new QToolButton(this);
    SpeedButtonMin->setGeometry(442, 8, 22, 22);
    SpeedButtonMin->setText(QStringLiteral("—"));
    SpeedButtonMin->setStyleSheet(flatButton);
    connect(SpeedButtonMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    SpeedButtonClose = new QToolButton(this);
    SpeedButtonClose->setGeometry(470, 8, 22, 22);
    SpeedButtonClose->setText(QStringLiteral("×"));
    SpeedButtonClose->setStyleSheet(flatButton);
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);

    LabelSetup = MakeLabel(this, QStringLiteral("请稍候"), QRect(194, 221, 116, 29), QColor(0x2E, 0xA0, 0x43),
                           Qt::AlignCenter);
    QFont setupFont(QStringLiteral("SimSun"));
    setupFont.setPixelSize(22);
    setupFont.setBold(true);
    LabelSetup->setFont(setupFont);
    LabelSetup->setCursor(Qt::PointingHandCursor);
    LabelSetup->setEnabled(false);
    LabelSetup->installEventFilter(this);

    LabelPrompt = MakeLabel(this, QStringLiteral("Lumetta正在安装中，请勿关闭！"), QRect(41, 287, 423, 20),
                            Qt::blue, Qt::AlignCenter);
    LabelPrompt->hide();

    CheckBoxLicense = new QCheckBox(QStringLiteral("阅读并接受"), this);
    CheckBoxLicense->setGeometry(-200, -200, 100, 20); // outside the window: the picture stands for it
    CheckBoxLicense->setChecked(true);
    ImageLicense = new QLabel(this);
    ImageLicense->setGeometry(32, 352, 17, 17);
    ImageLicense->setCursor(Qt::PointingHandCursor);
    ImageLicense->installEventFilter(this);
    connect(CheckBoxLicense, &QCheckBox::toggled, this,
            [this](bool checked) { ImageLicense->setPixmap(CheckMarkPicture(checked)); });
    ImageLicense->setPixmap(CheckMarkPicture(true));
    LabelLicense = MakeLabel(this, QStringLiteral("使用许可协议"), QRect(54, 352, 100, 17), Qt::blue,
                             Qt::AlignLeft | Qt::AlignVCenter);
    LabelLicense->setCursor(Qt::PointingHandCursor);
    LabelLicense->installEventFilter(this);

    ImageLoading = new TLoadingImage(this);
    ImageLoading->setGeometry(247, 352, 16, 16);
    ImageLoading->hide();

    LabelAdvanced = MakeLabel(this, QStringLiteral("自定义"), QRect(396, 352, 80, 17), Qt::blue,
                              Qt::AlignRight | Qt::AlignVCenter);
    LabelAdvanced->setCursor(Qt::PointingHandCursor);
    LabelAdvanced->installEventFilter(this);

    Label1 = MakeLabel(this, QStringLiteral("安装到："), QRect(32, 384, 60, 24), Qt::black,
                       Qt::AlignLeft | Qt::AlignVCenter);
    EditPath = new QLineEdit(this);
    EditPath->setGeometry(92, 384, 340, 24);
    EditPath->setReadOnly(true);
    ImageSelPath = new QToolButton(this);
    ImageSelPath->setGeometry(440, 384, 30, 24);
    ImageSelPath->setText(QStringLiteral("…"));
    ImageSelPath->setToolTip(QStringLiteral("选择安装目录"));
    connect(ImageSelPath, &QToolButton::clicked, this, &TFormInstall::ImageSelPathClick);

    SetInstallFolder(GetProgramFilesFolder() + QStringLiteral("Quorinza/"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Start step 3: check the payload on a worker while "请稍候" shows.
    StartWorker([this] {
        QString error;
        Post(this, WM_SETUP_EXTRACTED, m_payload.Check(&error) ? QString() : error);
    });
}

TFormInstall::~TFormInstall()
{
    // The worker uses this window's objects: it ends before they go.
    if (m_installation)
        m_installation->Cancel();
    if (m_worker)
        m_worker->wait();
}

// Runs `step` on a worker that this window waits for; the step's last act is its message.
void TFormInstall::StartWorker(std::function<void()> step)
{
    m_busy = true;
    m_worker = new TCommonThread;
    m_worker->Synchronized = false;
    m_worker->RunCount = 1;
    m_worker->Interval = 0;
    m_worker->SetMethod(std::move(step));
    m_worker->start();
}

void TFormInstall::closeEvent(QCloseEvent *event)
{
    if (!m_busy) {
        QWidget::closeEvent(event);
        return;
    }
    // The window stays until the worker's message arrives, so nothing is left half done.
    event->ignore();
    m_closeRequested = true;
    if (m_installation) {
        m_installation->Cancel();
        LabelPrompt->setText(QStringLiteral("正在停止安装，请稍候……"));
    }
}

void TFormInstall::SetInstallFolder(const QString &folder)
{
    InstallFolder = WithTrailingSlash(folder);
    EditPath->setText(InstallFolder);
    BrowserExe = GetShortPath(InstallFolder + QStringLiteral("Pelvane1"));
    UninstallerExe = GetShortPath(InstallFolder + QStringLiteral("Rodimel"));
    LicenseUrl = ServiceBaseUrl() + QStringLiteral("license.html");
}

void TFormInstall::LabelSetupClick()
{
    if (!LabelSetup->isEnabled())
        return;
    if (!CheckBoxLicense->isChecked()) {
        ShowMessageBox(QStringLiteral("请先勾选使用许可协议！"), MB_OK);
        return;
    }
    ImageLoading->Start();
    LabelSetup->setText(QStringLiteral("安装中"));
    LabelSetup->setEnabled(false);
    ImageSelPath->setEnabled(false);
    LabelPrompt->show();

    m_installation = std::make_unique<TInstallation>(InstallFolder);
    StartWorker([this] { InstallationStep(); });
}

// Runs on the worker: touches no widget and reads only what was fixed before it started.
void TFormInstall::InstallationStep()
{
    QString error;
    if (!m_installation->InstallTree(m_payload, &error)) {
        Post(this, WM_SETUP_INSTALLED, error);
        return;
    }
    // The real path: the uninstaller finds the registration by its own (real) path.
    const QString folder = m_installation->Folder();
    const QString browserExe = GetShortPath(folder + QStringLiteral("Pelvane1"));
    const QString uninstallerExe = GetShortPath(folder + QStringLiteral("Rodimel"));
    if (!WaitFor([&] { return QFileInfo(browserExe).isExecutable(); })) {
        Post(this, WM_SETUP_INSTALLED, QStringLiteral("安装不完整：找不到") + browserExe);
        return;
    }
    QStringList problems;
    if (!WaitFor([] { return QDir().mkpath(StartMenuFolder()); }))
        problems << QStringLiteral("无法创建应用程序菜单目录：") + StartMenuFolder();
    // A desktop without a desktop folder shows no icons: there is nothing to create then.
    if (QFileInfo(GetDesktopFolder()).isDir() && !WaitFor([&] {
            return CreateShortcut(DesktopLinkFile(), browserExe, QStringLiteral("Lumetta"),
                                  QStringLiteral("web-browser"));
        }))
        problems << QStringLiteral("无法创建桌面快捷方式：") + DesktopLinkFile();
    if (!CreateShortcut(MenuLinkFile(), browserExe, QStringLiteral("Lumetta"),
                        QStringLiteral("web-browser")) ||
        !CreateShortcut(UninstallLinkFile(), uninstallerExe, QStringLiteral("卸载Lumetta"),
                        QStringLiteral("edit-delete")))
        problems << QStringLiteral("无法创建应用程序菜单项：") + StartMenuFolder();
    SetTaskbarPinned(MenuDesktopId(), true);
    RegisterAsDefaultBrowser(folder + QStringLiteral("Pelvane1"));
    if (!QProcess::startDetached(browserExe, {}, folder))
        problems << QStringLiteral("无法启动Lumetta：") + browserExe;
    Post(this, WM_SETUP_INSTALLED,
         problems.isEmpty() ? QString()
                            : QStringLiteral("Lumetta已安装，但：\n") + problems.join(QLatin1Char('\n')));
}

void TFormInstall::LabelAdvancedClick()
{
    const bool expand = height() == ClientHeight;
    setFixedSize(ClientWidth, expand ? ExpandedHeight : ClientHeight);
    LabelAdvanced->setText(expand ? QStringLiteral("收起") : QStringLiteral("自定义"));
}

void TFormInstall::ImageSelPathClick()
{
    const QString chosen = BrowseForFolder(this, EditPath->text());
    if (!chosen.isEmpty())
        SetInstallFolder(chosen);
}

void TFormInstall::ImageLicenseClick()
{
    CheckBoxLicense->toggle();
}

void TFormInstall::LabelLicenseClick()
{
    QDesktopServices::openUrl(QUrl(LicenseUrl));
}

bool TFormInstall::event(QEvent *event)
{
    const auto type = static_cast<int>(event->type());
    if (type != WM_SETUP_EXTRACTED && type != WM_SETUP_INSTALLED)
        return QWidget::event(event);
    const QString error = *static_cast<TMessageEvent<QString> *>(event)->payload();
    // The step that posted this has ended (its message is its last act).
    if (m_worker)
        m_worker->wait();
    m_busy = false;
    if (m_closeRequested) {
        close();
        return true;
    }
    if (type == WM_SETUP_EXTRACTED) {
        if (error.isEmpty()) {
            LabelSetup->setText(QStringLiteral("一键安装"));
            LabelSetup->setEnabled(true);
        } else {
            LabelSetup->setText(QStringLiteral("无法安装"));
            ShowMessageBox(error, MB_ICONERROR);
        }
        return true;
    }
    ImageLoading->hide();
    LabelPrompt->hide();
    if (!error.isEmpty())
        ShowMessageBox(error, MB_ICONERROR);
    if (m_installation && !m_installation->Installed()) {
        // Nothing was started: the user may choose another folder and try again.
        LabelSetup->setText(QStringLiteral("一键安装"));
        LabelSetup->setEnabled(true);
        ImageSelPath->setEnabled(true);
        return true;
    }
    LabelSetup->setEnabled(true);
    close();
    return true;
}

bool TFormInstall::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    if (watched == LabelSetup)
        LabelSetupClick();
    else if (watched == LabelAdvanced)
        LabelAdvancedClick();
    else if (watched == ImageLicense)
        ImageLicenseClick();
    else if (watched == LabelLicense)
        LabelLicenseClick();
    else if (watched == ImageBackground)
        StartMoveOnLeftPress(this, event);
    return true;
}

void TFormInstall::mousePressEvent(QMouseEvent *event)
{
    StartMoveOnLeftPress(this, event);
}

void TFormInstall::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(BorderColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
