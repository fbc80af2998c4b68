#pragma once

#include <QString>

class QWidget;
class TConfig;
class TDownloadQueue;
class TFormDownload;
struct TDownloadInfo;

// The folder the new-download dialog proposes: the set save folder (key 8) when the folder
// mode (key 7) is 1, else the last-used folder (key 12); DownloadFolder when that folder
// does not exist.
QString ProposedDownloadFolder(const TConfig &config);

// Message 2038: asks where the requested file goes ("新建下载任务"), remembers the folder as
// key 12, starts the task and lists it in the open download window (may be null). An address
// already among the tasks is refused with a message. True when a task was started.
bool NewDownloadTask(const TDownloadInfo &request, TConfig &config, TDownloadQueue &queue,
                     TFormDownload *openWindow, QWidget *parent = nullptr);
