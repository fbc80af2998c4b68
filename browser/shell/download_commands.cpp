// The download manager, as the main window uses it.
#include "browser/downloads/download_queue.h"
#include "browser/downloads/finish_sound.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/new_download_task.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "common/qrn_const.h"

#include <QToolButton>

// Both engines' download signals end here; a request during close, or before CompleteStartup has
// made DownloadQueue, is dropped.
void TFormMain::RequestDownload(const QString &url, const QString &fileName, qint64 totalSize)
{
    if (Closing || !DownloadQueue)
        return;
    PostDownloadRequest(*DownloadQueue, this, url, fileName, totalSize);
}

// Same guard; the task gets the settings, the queue and TFormDownload::Current().
void TFormMain::OnNewDownload(const TDownloadInfo &request)
{
    if (!Closing && DownloadQueue)
        NewDownloadTask(request, *m_config, *DownloadQueue, TFormDownload::Current(), this);
}

void TFormMain::OnDownloadFinished()
{
    if (m_config->PlayFinishSound)
        m_finishSound->Play();
}

// For example a count of 3 shows "下载（3）"; 0 brings back the plain caption.
void TFormMain::ShowActiveDownloads(int count)
{
    bsSkinSpeedButtonDownload->setText(count > 0 ? QStringLiteral("下载（%1）").arg(count)
                                                 : QStringLiteral("下载"));
}

// Nothing opens before the queue exists; SafetyOf judges each URL.
void TFormMain::OpenDownloadManager()
{
    if (DownloadQueue)
        TFormDownload::Open(
            *DownloadQueue, [this](const QString &url) { return SafetyOf(url); }, *m_config, this);
}
