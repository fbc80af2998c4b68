#include "browser/downloads/new_download_task.h"

#include "browser/downloads/download_queue.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/form_download_save.h"
#include "browser/store/config.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

QString ProposedDownloadFolder(const TConfig &config)
{
    const QString folder =
        config.DownloadFolderMode == 1 ? config.DownloadSaveFolder : config.LastDownloadFolder;
    // An empty text would name the working folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return DownloadFolder;
    return folder;
}

bool NewDownloadTask(const TDownloadInfo &request, TConfig &config, TDownloadQueue &queue,
                     TFormDownload *openWindow, QWidget *parent)
{
    const QString url = request.Url();
    // Two requests for one address may be posted before the first is stored.
    if (queue.TaskExists(url)) {
        ShowMessageBox(QStringLiteral("文件已经在下载任务中！"));
        return false;
    }
    TFormDownloadSave dialog(parent);
    dialog.bsSkinEditUrl->setText(url);
    dialog.bsSkinEditFileName->setText(request.FileName());
    dialog.LabelSize->setText(FormatSize(qint32(request.total_size)));
    dialog.bsSkinEditPath->setText(ProposedDownloadFolder(config));
    if (dialog.exec() != QDialog::Accepted)
        return false;

    const QString fullPath = dialog.FullPath();
    const QString folder = fullPath.left(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
    config.LastDownloadFolder = folder;
    config.WriteSetting(12, folder);
    if (!queue.StartTask(url, fullPath, request.total_size))
        return false;
    if (openWindow) {
        TDownloadInfo row{};
        row.SetFileName(fullPath);
        row.SetUrl(url);
        row.total_size = request.total_size;
        row.finished = TDownloadInfo::Downloading;
        openWindow->AddRow(row);
    }
    return true;
}
