// The download manager, as the main window uses it.
#include "browser/downloads/download_queue.h"
#include "browser/downloads/finish_sound.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/new_download_task.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/qrn_const.h"

void TFormMain::RequestDownload(const QString &url, const QString &fileName, qint64 totalSize)
{
    if (Closing || !DownloadQueue)
        return;
    if (DownloadQueue->TaskExists(url)) {
        ShowMessageBox(QStringLiteral("文件已经在下载任务中！"), MB_OK);
        return;
    }
    if (!TDownloadInfo::FitsUrl(url))
        return;
    auto info = std::make_unique<TDownloadInfo>();
    info->SetFileName(fileName);
    info->SetUrl(url);
    info->total_size = totalSize;
    PostMessage(this, WM_NEW_DOWNLOAD, std::move(info));
}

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

void TFormMain::OpenDownloadManager()
{
    if (DownloadQueue)
        TFormDownload::Open(
            *DownloadQueue, [this](const QString &url) { return SafetyOf(url); }, *m_config, this);
}
