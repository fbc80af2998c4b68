/*
 * Turns a download request into a queued task. NewDownloadTask rejects an address already queued
 * and proposes a folder and a file name that clash with neither the disk nor another task. It asks
 * for an unknown size while the save dialog is open, then remembers the chosen folder, starts the
 * task and, if the download window is open, adds its row. PostDownloadRequest is the deferred
 * entry point: it checks for duplicates and address length, then posts the request record to the
 * main window.
 */
#include "browser/downloads/new_download_task.h"

#include "browser/downloads/download_queue.h"
#include "browser/downloads/download_size.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/form_download_save.h"
#include "browser/store/config.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryFile>

#include <algorithm>

QString ProposedDownloadFolder(const TConfig &config)
{
    // When DownloadFolderMode is 1, DownloadSaveFolder is proposed, otherwise LastDownloadFolder;
    // either one falls back to DownloadFolder when it is empty or not an existing directory.
    const QString folder =
        config.DownloadFolderMode == 1 ? config.DownloadSaveFolder : config.LastDownloadFolder;
    // An empty text would name the working folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return DownloadFolder;
    return folder;
}

bool FolderWritable(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // Permissions alone do not tell (a read-only mount, another user's folder): try it.
    QTemporaryFile probe(WithTrailingSlash(folder) + QStringLiteral(".lumetta-XXXXXX"));
    // QTemporaryFile replaces XXXXXX with random characters and removes the probe when it goes out
    // of scope, so no file is left behind.
    return probe.open();
}

QString FreeFileName(const QString &folder, const QString &name,
                     const std::function<bool(const QString &path)> &inUse)
{
    const auto taken = [&](const QString &candidate) {
        return QFileInfo::exists(folder + candidate) || (inUse && inUse(folder + candidate));
    };
    if (!taken(name))
        return name;
    // A leading dot starts a hidden name, not an extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Example: archive.tar.gz splits at the last dot into archive.tar and .gz, giving archive.tar
    // (1).gz. For .bashrc the dot is at 0, so the result is .bashrc (1).
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Numbers count up from 1 until a name is neither on disk nor used by a task.
    for (int number = 1;; ++number) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
        if (!taken(candidate))
            return candidate;
    }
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
    // The engines give -1 for a size they do not know yet (Chromium before the body): the
    // server is asked meanwhile, and the transfer fills it in anyway.
    qint64 totalSize = std::max<qint64>(request.total_size, 0);
    const QString folder = ProposedDownloadFolder(config);
    TFormDownloadSave dialog(parent);
    dialog.TargetInUse = [&queue](const QString &path) { return queue.TargetInUse(path); };
    dialog.bsSkinEditUrl->setText(DisplayAddress(url));
    dialog.bsSkinEditUrl->setCursorPosition(0);
    dialog.bsSkinEditFileName->setText(
        FreeFileName(WithTrailingSlash(folder), request.FileName(), dialog.TargetInUse));
    dialog.SetSize(totalSize);
    // Only an unknown size triggers the query. The answer updates both the label and totalSize, so
    // a size learned before OK is the one StartTask receives.
    if (totalSize == 0)
        AskDownloadSize(url, dialog.LabelSize, [&dialog, &totalSize](qint64 size) {
            totalSize = size;
            dialog.SetSize(size);
        });
    dialog.bsSkinEditPath->setText(folder);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    const QString fullPath = dialog.FullPath();
    // Keeps everything up to and including the last slash, so /home/a/Downloads/x.zip gives
    // /home/a/Downloads/.
    const QString chosenFolder = fullPath.left(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
    // The folder is remembered before StartTask, so it is kept even when the start fails.
    config.LastDownloadFolder = chosenFolder;
    config.WriteSetting(12, chosenFolder);
    if (!queue.StartTask(url, fullPath, totalSize))
        return false;
    // The row copies what was just started and is marked Downloading, so the open window shows it
    // without reloading the queue.
    if (openWindow) {
        TDownloadInfo row{};
        row.SetFileName(fullPath);
        row.SetUrl(url);
        row.total_size = totalSize;
        row.finished = TDownloadInfo::Downloading;
        openWindow->AddRow(row);
    }
    return true;
}

void PostDownloadRequest(TDownloadQueue &queue, QObject *mainWindow, const QString &url,
                         const QString &fileName, qint64 totalSize)
{
    if (queue.TaskExists(url)) {
        ShowMessageBox(QStringLiteral("文件已经在下载任务中！"), MB_OK);
        return;
    }
    // An address that does not fit the record is dropped silently, unlike a duplicate, which is
    // reported.
    if (!TDownloadInfo::FitsUrl(url))
        return;
    auto info = std::make_unique<TDownloadInfo>();
    info->SetFileName(fileName);
    info->SetUrl(url);
    info->total_size = std::max<qint64>(totalSize, 0);
    // The record is moved into the posted message, with its size clamped at 0 as in
    // NewDownloadTask.
    PostMessage(mainWindow, WM_NEW_DOWNLOAD, std::move(info));
}
