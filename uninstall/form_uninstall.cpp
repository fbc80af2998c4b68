/*
 * A frameless window of fixed size with one button that removes the installation in
 * `ProgramFolder`. A click first asks `TRemoval` whether the folder is an installation. If it is,
 * a `TCommonThread` unpins the taskbar entry, removes shortcuts, registration and files, and then
 * posts `WM_UNINSTALL_REMOVED` back to the window. `event()` handles that message on the window's
 * thread: it waits for the worker, starts the folder removal, clears `m_removing` and closes.
 * Until then `closeEvent` refuses to close the window, and the destructor also waits for a worker
 * that is still running.
 */
#include "uninstall/form_uninstall.h"

#include "common/common_thread.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/window_move.h"
#include "setup/desktop_entries.h"
#include "setup/loading_image.h"
#include "setup/setup_pictures.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace
{
// Posted by the removal step when the files are gone.
constexpr TMessage WM_UNINSTALL_REMOVED = static_cast<TMessage>(2025);
// Colour of the one-pixel frame that `paintEvent` draws around the frameless window.
const QColor BorderColor(0xF0, 0xF0, 0xF0);
} // namespace

TFormUninstall::TFormUninstall(const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // A trailing slash is added here, and the same folder string goes to `TRemoval` and into the
    // warning text.
    ProgramFolder = WithTrailingSlash(programFolder);
    ProductDataFolder = GetLocalAppDataFolder() + QStringLiteral("Quorinza/");
    TempFolder = GetTempFolder();
    // Shared so the worker's lambda can hold its own reference while the removal runs.
    m_removal = std::make_shared<TRemoval>(ProgramFolder);

    setWindowTitle(QStringLiteral("Lumetta卸载"));
    setFixedSize(500, 260);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));

    ImageBakcground = new QLabel(this);
    ImageBakcground->setGeometry(214, 48, 64, 64);
    ImageBakcground->setPixmap(ProductPicture(64));
    ImageBakcground->installEventFilter(this);

    LabelPrompt = new QLabel(QStringLiteral("卸载Lumetta"), this);
    LabelPrompt->setGeometry(44, 149, 423, 20);
    LabelPrompt->setAlignment(Qt::AlignCenter);
    QFont promptFont(QStringLiteral("SimSun"));
    promptFont.setPixelSize(20);
    LabelPrompt->setFont(promptFont);
    LabelPrompt->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    LabelPrompt->installEventFilter(this);

    ImageLoading = new TLoadingImage(this);
    ImageLoading->setGeometry(239, 121, 16, 16);
    ImageLoading->hide();

    SpeedButtonUnInstall = new QToolButton(this);
    SpeedButtonUnInstall->setGeometry(214, 200, 75, 26);
    SpeedButtonUnInstall->setText(QStringLiteral("开始卸载"));
    connect(SpeedButtonUnInstall, &QToolButton::clicked, this, &TFormUninstall::SpeedButtonUnInstallClick);

    SpeedButtonClose = new QToolButton(this);
    SpeedButtonClose->setGeometry(470, 8, 22, 22);
    SpeedButtonClose->setText(QStringLiteral("×"));
    SpeedButtonClose->setStyleSheet(
        QStringLiteral("QToolButton { border: none; color: #606060; background: "
                       "transparent; } QToolButton:hover { background: #E8E8E8; }"));
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);

    // Centres the window on the primary screen's available area. Without a screen it keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormUninstall::SpeedButtonUnInstallClick()
{
    // Only a folder the setup program installed is removed; a copy of this program elsewhere
    // (the home folder, "/") removes nothing.
    if (!m_removal->IsInstallation()) {
        ShowMessageBox(QStringLiteral("此目录不是Lumetta的安装目录，没有删除任何文件：\n") + ProgramFolder,
                       MB_ICONWARNING);
        return;
    }
    // Disabling the button keeps a second worker from starting.
    ImageLoading->Start();
    SpeedButtonUnInstall->setEnabled(false);
    LabelPrompt->setText(QStringLiteral("正在卸载Lumetta请勿关闭！"));

    // Set before the worker starts, so a close during the removal is refused.
    m_removing = true;
    m_worker = new TCommonThread;
    m_worker->Synchronized = false;
    m_worker->RunCount = 1;
    m_worker->Interval = 0;
    // The lambda's copy of `m_removal` keeps `TRemoval` alive. Files are removed only after the
    // taskbar entry, shortcuts and registration, and only then is the message posted.
    m_worker->SetMethod([this, removal = m_removal] {
        SetTaskbarPinned(MenuDesktopId(), false);
        RemoveShortcuts();
        removal->RemoveRegistration();
        removal->RemoveFiles();
        PostMessage(this, WM_UNINSTALL_REMOVED);
    });
    m_worker->start();
}

TFormUninstall::~TFormUninstall()
{
    // `m_worker` is a `QPointer`, so it is null once the thread object is gone. Waiting here keeps
    // the lambda from posting to a window that has been destroyed.
    if (m_worker)
        m_worker->wait();
}

void TFormUninstall::closeEvent(QCloseEvent *event)
{
    // A removal stopped half way would leave an installation without its uninstaller: the
    // window closes when the removal step's message has been handled.
    if (m_removing)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TFormUninstall::event(QEvent *event)
{
    // Every event other than the removal step's message goes through unchanged.
    if (static_cast<int>(event->type()) != WM_UNINSTALL_REMOVED)
        return QWidget::event(event);
    // The script waits until this program has ended before it removes the folder.
    if (m_worker)
        m_worker->wait();
    m_removal->StartFolderRemoval();
    // Cleared before `close()` so that `closeEvent` accepts this close.
    m_removing = false;
    close();
    return true;
}

bool TFormUninstall::eventFilter(QObject *watched, QEvent *event)
{
    // A left press on the image or the label starts moving the window. Any other event gets the
    // default filtering.
    return StartMoveOnLeftPress(this, event) || QWidget::eventFilter(watched, event);
}

void TFormUninstall::mousePressEvent(QMouseEvent *event)
{
    // A press on the window's own background moves it too.
    StartMoveOnLeftPress(this, event);
}

void TFormUninstall::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(BorderColor);
    // The right and bottom edges are pulled in by 1 so those lines fall inside the widget: for 500
    // × 260 the frame spans 0 to 499 and 0 to 259.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
