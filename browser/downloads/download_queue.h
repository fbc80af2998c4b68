#pragma once

#include "common/qrn_const.h"

#include <QString>

#include <chrono>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QEvent;
class QObject;
class TDb;
class TDownload;
class TSQLiteTable;
class TStoreWriter;

// The key of a task: Md5Hex of its address, with the characters outside ASCII first
// percent-encoded as UTF-8 so that two addresses differing only there get different keys.
QString DownloadKey(const QString &url);

// Every download of the browser: the rows of sb_download, the running threads (one per
// address) and the turning of their progress and end messages into stored state and window
// callbacks. Lives on the user-interface thread; the threads only call GetTask, Validator and
// SetValidator, and post.
// Every write goes to the store writer's thread, in the order it was made, so the interface
// never waits for the disk; the file thus holds a prefix of the writes, and a position stored
// there never runs ahead of the bytes and the validator stored before it. A read first waits for
// the writes posted before it.
class TDownloadQueue
{
public:
    // owner receives a plain message 2034 for every finished task (may be null). writer must
    // outlive the queue.
    TDownloadQueue(TDb &db, TStoreWriter &writer, QObject *owner);
    // Stops every thread and waits for them, then stores every downloading task as stopped
    // (written when the writer gets to it).
    ~TDownloadQueue();
    TDownloadQueue(const TDownloadQueue &) = delete;
    TDownloadQueue &operator=(const TDownloadQueue &) = delete;

    using TCallback = std::function<void(const TDownloadInfo &)>;
    // Set by the download window while it is open; each sees the record before it is stored.
    TCallback OnProgress;
    TCallback OnFinish;
    // Told the number of running tasks whenever it changes (not while the queue is destroyed).
    std::function<void(int count)> OnActiveCountChanged;
    // Pause between two attempts of a failing download, given to threads started afterwards.
    std::chrono::milliseconds RetryInterval{5000};

    void AddRecord(const TDownloadInfo &info);
    // Removes every task that is not downloading.
    void ClearRecords();
    void DeleteTask(const QString &url);
    // Stores the task when new (an existing row is left as it is) and starts its thread,
    // replacing a running one. False, doing nothing, when the address or the path is too long
    // for a TDownloadInfo, or when a new task's file is the target of another task.
    // totalSize is 0 when unknown (a negative size counts as unknown).
    bool StartTask(const QString &url, const QString &fileName, qint64 totalSize);
    bool TaskExists(const QString &url);
    // True when a task other than url's downloads into fileName.
    bool TargetInUse(const QString &fileName, const QString &url = QString());
    // The ETag or Last-Modified of the bytes a task holds (empty when none). Called by the
    // download threads.
    QByteArray Validator(const QString &url);
    void SetValidator(const QString &url, const QByteArray &validator);
    // The stored row, or a zeroed record. Called by the download threads.
    TDownloadInfo GetTask(const QString &url);
    // Every row, oldest first.
    std::vector<TDownloadInfo> GetTasks();
    void UpdateTask(const TDownloadInfo &info);
    void ResetActiveTasks();
    void SetTaskState(const QString &url, quint8 state);
    // Pauses a running task (stored as stopped); a task without a thread is left alone.
    void StopTask(const QString &url);

private:
    class TWindow;

    void ReceiveMessage(QEvent *event);
    // Takes a thread out of the map; it is kept until it has ended.
    void Retire(const QString &key);
    void TellActiveCount();
    void Write(const QString &sql, const QVariantList &params = {});
    std::unique_ptr<TSQLiteTable> Read(const QString &sql, const QVariantList &params = {});

    TDb &m_db;
    TStoreWriter &m_writer;
    QObject *const m_owner;
    std::unique_ptr<TWindow> m_window;
    std::map<QString, std::unique_ptr<TDownload>> m_running;
    std::vector<std::unique_ptr<TDownload>> m_retired;
    int m_lastId = 0;
};
