#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;
class TConfig;
class TDownloadQueue;
class TFormDownload;
struct TDownloadInfo;

// The folder the new-download dialog proposes: the set save folder (key 8) when the folder
// mode (key 7) is 1, else the last-used folder (key 12); DownloadFolder when that folder
// does not exist.
QString ProposedDownloadFolder(const TConfig &config);

// True when a new file can be created in the folder.
bool FolderWritable(const QString &folder);

// name, or the first of "name (1).ext", "name (2).ext" ... that neither exists in folder
// (which ends in "/") nor is the target of a task (inUse may be empty).
QString FreeFileName(const QString &folder, const QString &name,
                     const std::function<bool(const QString &path)> &inUse);

// A download an engine or panel asks for: posts message 2038 to the main window. An address
// already among the tasks is refused with a message; one too long for a task is dropped.
void PostDownloadRequest(TDownloadQueue &queue, QObject *mainWindow, const QString &url,
                         const QString &fileName, qint64 totalSize);

// Message 2038: asks where the requested file goes ("新建下载任务"), remembers the folder as
// key 12, starts the task and lists it in the open download window (may be null). An address
// already among the tasks is refused with a message. True when a task was started.
bool NewDownloadTask(const TDownloadInfo &request, TConfig &config, TDownloadQueue &queue,
                     TFormDownload *openWindow, QWidget *parent = nullptr);
