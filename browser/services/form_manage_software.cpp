/*
 * Shows the software market in a frameless window: a custom title bar with a submit button and a
 * close button, above one service panel view. When the Chromium engine is present, the dialog
 * creates its own browser profile, passes it to the view, and routes that profile's download
 * requests through crmBeforeDownload into the download queue. The title panel and its label are
 * event-filtered, so a left press on them can start moving the window.
 */
#include "browser/services/form_manage_software.h"

#include "browser/downloads/new_download_task.h"
#include "browser/engines/chromium_module.h"
#include "browser/services/panel_view.h"
#include "common/messages.h"
#include "common/window_move.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFormManageSoftware::TFormManageSoftware(QObject *mainWindow, TDownloadQueue &queue, const QString &baseUrl,
                                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_mainWindow(mainWindow), m_queue(queue),
      m_profile(ChromiumModule() ? ChromiumModule()->NewProfile(QString(), this) : nullptr)
{
    setWindowTitle(QStringLiteral("软件市场"));
    setFixedSize(1052, 753);

    PanelTitle = new QWidget(this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    PanelTitle->setAttribute(Qt::WA_StyledBackground);
    PanelTitle->setFixedHeight(34);
    LabelTitle = new QLabel(QStringLiteral("软件市场"), PanelTitle);
    bsSkinButtonSubmit = new QPushButton(QStringLiteral("提供软件"), PanelTitle);
    bsSkinSpeedButtonClose = new QToolButton(PanelTitle);
    bsSkinSpeedButtonClose->setText(QStringLiteral("×"));
    bsSkinSpeedButtonClose->setAutoRaise(true);
    auto *title = new QHBoxLayout(PanelTitle);
    title->setContentsMargins(10, 0, 4, 0);
    title->addWidget(LabelTitle);
    title->addStretch();
    title->addWidget(bsSkinButtonSubmit);
    title->addWidget(bsSkinSpeedButtonClose);
    for (QWidget *handle : {PanelTitle, static_cast<QWidget *>(LabelTitle)})
        handle->installEventFilter(this);

    // The submit page opens in the main window through a posted WM_OPEN_URL message, and the
    // market closes as rejected.
    connect(bsSkinButtonSubmit, &QPushButton::clicked, this, [this, baseUrl] {
        PostMessage(m_mainWindow, WM_OPEN_URL,
                    std::make_unique<QString>(baseUrl + QStringLiteral("home/index.php?s=/Software/Submit")),
                    0);
        reject();
    });
    connect(bsSkinSpeedButtonClose, &QToolButton::clicked, this, &QDialog::reject);

    crm = NewPanelView(this, mainWindow, baseUrl, QStringLiteral("home/index.php?s=/Software/index"),
                       m_profile);
    // With no profile there is no signal to connect, so the market never queues a download.
    if (m_profile)
        connect(m_profile, &TChromiumProfile::DownloadRequested, this,
                &TFormManageSoftware::crmBeforeDownload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTitle);
    layout->addWidget(crm, 1);
}

TFormManageSoftware::~TFormManageSoftware()
{
    // The page goes before its profile.
    delete crm;
}

void TFormManageSoftware::crmBeforeDownload(const QString &url, const QString &fileName, qint64 totalSize)
{
    // The request goes to the queue and main window given at construction; the dialog does not
    // track it after that.
    PostDownloadRequest(m_queue, m_mainWindow, url, fileName, totalSize);
}

bool TFormManageSoftware::eventFilter(QObject *watched, QEvent *event)
{
    // A press that starts a move is consumed; every other event goes on to the base filter.
    return StartMoveOnLeftPress(this, event) || QDialog::eventFilter(watched, event);
}
