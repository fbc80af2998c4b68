/*
 * Keeps the task rows in sb_download and the validators in sb_download_check, and owns one
 * TDownload per DownloadKey in m_running. Write posts SQL to the store writer's thread. Read
 * flushes that thread first, so even the download threads' GetTask and Validator see every earlier
 * write. A stopped thread moves to m_retired until it has ended, because its destructor waits for
 * it. The threads' messages reach ReceiveMessage through the hidden TWindow on the interface
 * thread. There, the Id given at each start filters out messages of replaced threads before the
 * callbacks run and the row is updated.
 */
#include "browser/downloads/download_queue.h"

#include "browser/downloads/download.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/messages.h"
#include "common/qrn_function.h"

#include <QDateTime>
#include <QObject>

#include <algorithm>

namespace
{

const QString SelectColumns =
    QStringLiteral("SELECT file_name, url, position, total_size, finished FROM sb_download");

TDownloadInfo RecordOf(const TSQLiteTable &table)
{
    // The value-initialised record leaves every field the SELECT does not fill, such as the speed
    // text, empty or zero.
    TDownloadInfo info{};
    info.SetFileName(table.FieldAsString(QStringLiteral("file_name")));
    info.SetUrl(table.FieldAsString(QStringLiteral("url")));
    info.position = table.FieldAsInteger(QStringLiteral("position"));
    info.total_size = table.FieldAsInteger(QStringLiteral("total_size"));
    info.finished = quint8(table.FieldAsInteger(QStringLiteral("finished")));
    return info;
}

} // namespace

// Only bytes at or above 0x80 are encoded. For example, "é" (UTF-8 C3 A9) becomes "%C3%A9", while
// ASCII, including spaces and existing percent signs, passes as it is. An address holding "%C3%A9"
// and one holding a raw "é" therefore get the same key.
QString DownloadKey(const QString &url)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString ascii;
    for (const char c : url.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            ascii.append(QLatin1Char(c));
        } else {
            ascii.append(QLatin1Char('%'));
            ascii.append(QLatin1Char(hexDigits[byte >> 4]));
            ascii.append(QLatin1Char(hexDigits[byte & 0x0f]));
        }
    }
    return Md5Hex(ascii);
}

// The hidden receiver of the threads' messages.
class TDownloadQueue::TWindow : public QObject
{
public:
    explicit TWindow(TDownloadQueue &queue) : m_queue(queue) {}

protected:
    void customEvent(QEvent *event) override
    {
        // Other custom events sent to the window are ignored, so ReceiveMessage only ever sees the
        // two download messages.
        if (event->type() == QEvent::Type(WM_DOWNLOAD_PROGRESS) ||
            event->type() == QEvent::Type(WM_DOWNLOAD_END))
            m_queue.ReceiveMessage(event);
    }

private:
    TDownloadQueue &m_queue;
};

TDownloadQueue::TDownloadQueue(TDb &db, TStoreWriter &writer, QObject *owner)
    : m_db(db), m_writer(writer), m_owner(owner), m_window(std::make_unique<TWindow>(*this))
{
}

// StopDownload on all threads comes before any destructor joins. The joins in clear() then wait
// for threads that are already winding down instead of stopping them one by one. Retire is not
// used here, so OnActiveCountChanged is not called.
TDownloadQueue::~TDownloadQueue()
{
    // Every thread is told first, so they all wind down together.
    for (const auto &entry : m_running)
        entry.second->StopDownload();
    m_running.clear();
    m_retired.clear();
    m_window.reset(); // messages still queued for it are dropped with it
    // The reset is only posted; it reaches the file once the writer runs it, which is why the
    // writer must outlive the queue.
    ResetActiveTasks();
}

void TDownloadQueue::AddRecord(const TDownloadInfo &info)
{
    Write(QStringLiteral("INSERT INTO sb_download (file_name, url, position, total_size, finished, "
                                "create_time) VALUES (?, ?, ?, ?, ?, ?)"),
                 {info.FileName(), info.Url(), info.position, info.total_size, int(info.finished),
                  DateTimeToUnixLocal(QDateTime::currentDateTime())});
}

void TDownloadQueue::ClearRecords()
{
    // Both deletes run in posting order, so the second one removes the check rows the first left
    // without a task.
    Write(QStringLiteral("DELETE FROM sb_download WHERE finished <> 2"));
    Write(
        QStringLiteral("DELETE FROM sb_download_check WHERE url NOT IN (SELECT url FROM sb_download)"));
}

void TDownloadQueue::DeleteTask(const QString &url)
{
    // The thread is stopped before its rows go. StopTask's state write is posted ahead of the
    // deletes, so the row it touches is then removed.
    StopTask(url);
    Write(QStringLiteral("DELETE FROM sb_download WHERE url = ?"), {url});
    Write(QStringLiteral("DELETE FROM sb_download_check WHERE url = ?"), {url});
}

bool TDownloadQueue::StartTask(const QString &url, const QString &fileName, qint64 totalSize)
{
    if (!TDownloadInfo::FitsUrl(url) || !TDownloadInfo::FitsFileName(fileName))
        return false;
    // An existing row is kept as it is, so totalSize is only used for a new task.
    if (!TaskExists(url)) {
        // Two tasks writing one file would destroy each other's bytes.
        if (TargetInUse(fileName, url))
            return false;
        TDownloadInfo info{};
        info.SetFileName(fileName);
        info.SetUrl(url);
        info.total_size = std::max<qint64>(totalSize, 0);
        info.finished = TDownloadInfo::Downloading;
        AddRecord(info);
    }
    const QString key = DownloadKey(url);
    // Replacing a running thread retires it. Its late messages then carry an old Id and are
    // dropped in ReceiveMessage.
    if (m_running.count(key))
        StopTask(url);
    auto task = std::make_unique<TDownload>(*this, fileName, url);
    task->Window = m_window.get();
    // Ids only increase, so each start's messages can be told apart from those of earlier threads
    // for the same address.
    task->Id = ++m_lastId;
    task->RetryInterval = RetryInterval;
    task->Resume();
    m_running[key] = std::move(task);
    TellActiveCount();
    return true;
}

bool TDownloadQueue::TaskExists(const QString &url)
{
    const auto table = Read(QStringLiteral("SELECT COUNT(id) c FROM sb_download WHERE url = ?"), {url});
    // A failed query gives a null table and counts as no task.
    return table && table->FieldAsInteger(QStringLiteral("c")) > 0;
}

bool TDownloadQueue::TargetInUse(const QString &fileName, const QString &url)
{
    const auto table =
        Read(QStringLiteral("SELECT COUNT(id) c FROM sb_download WHERE file_name = ? AND url <> ?"),
                   {fileName, url});
    return table && table->FieldAsInteger(QStringLiteral("c")) > 0;
}

QByteArray TDownloadQueue::Validator(const QString &url)
{
    const auto table =
        Read(QStringLiteral("SELECT validator FROM sb_download_check WHERE url = ?"), {url});
    if (!table || table->Count() == 0)
        return QByteArray();
    return table->FieldAsString(QStringLiteral("validator")).toLatin1();
}

void TDownloadQueue::SetValidator(const QString &url, const QByteArray &validator)
{
    // An empty validator removes the check row instead of storing an empty value.
    if (validator.isEmpty())
        Write(QStringLiteral("DELETE FROM sb_download_check WHERE url = ?"), {url});
    else
        Write(
            QStringLiteral("INSERT OR REPLACE INTO sb_download_check (url, validator) VALUES (?, ?)"),
            {url, QString::fromLatin1(validator)});
}

TDownloadInfo TDownloadQueue::GetTask(const QString &url)
{
    const auto table = Read(SelectColumns + QStringLiteral(" WHERE url = ?"), {url});
    // With no row, the zeroed record's address is empty, which callers can test.
    if (!table || table->Count() == 0)
        return TDownloadInfo{};
    return RecordOf(*table);
}

std::vector<TDownloadInfo> TDownloadQueue::GetTasks()
{
    std::vector<TDownloadInfo> tasks;
    auto table = Read(SelectColumns + QStringLiteral(" ORDER BY id ASC"));
    if (!table)
        return tasks;
    tasks.reserve(size_t(table->Count()));
    for (; !table->Eof(); table->Next())
        tasks.push_back(RecordOf(*table));
    return tasks;
}

void TDownloadQueue::UpdateTask(const TDownloadInfo &info)
{
    Write(
        QStringLiteral("UPDATE sb_download SET position = ?, total_size = ?, finished = ? WHERE url = ?"),
        {info.position, info.total_size, int(info.finished), info.Url()});
}

void TDownloadQueue::ResetActiveTasks()
{
    Write(QStringLiteral("UPDATE sb_download SET finished = 0 WHERE finished = 2"));
}

void TDownloadQueue::SetTaskState(const QString &url, quint8 state)
{
    Write(QStringLiteral("UPDATE sb_download SET finished = ? WHERE url = ?"), {int(state), url});
}

void TDownloadQueue::StopTask(const QString &url)
{
    const QString key = DownloadKey(url);
    if (!m_running.count(key))
        return;
    Retire(key);
    SetTaskState(url, TDownloadInfo::Stopped);
}

void TDownloadQueue::Retire(const QString &key)
{
    const auto found = m_running.find(key);
    if (found == m_running.end())
        return;
    // The thread is asked to stop before it moves, so it is already ending while it waits in
    // m_retired.
    found->second->StopDownload();
    m_retired.push_back(std::move(found->second));
    m_running.erase(found);
    // Threads that have already ended are joined at once; the others at the next retirement.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const std::unique_ptr<TDownload> &task) { return task->Ended(); }),
                    m_retired.end());
    TellActiveCount();
}

void TDownloadQueue::Write(const QString &sql, const QVariantList &params)
{
    // sql and params are copied into the task, and db is captured by reference. The database must
    // therefore live until the writer has run every posted task.
    m_writer.Post([&db = m_db, sql, params] { db.Execute(sql, params); });
}

std::unique_ptr<TSQLiteTable> TDownloadQueue::Read(const QString &sql, const QVariantList &params)
{
    // Flush also runs when a download thread calls Read, so a thread reading its row sees the
    // state the interface stored before it.
    m_writer.Flush();
    return m_db.Query(sql, params);
}

void TDownloadQueue::TellActiveCount()
{
    if (OnActiveCountChanged)
        OnActiveCountChanged(int(m_running.size()));
}

void TDownloadQueue::ReceiveMessage(QEvent *event)
{
    // The cast relies on customEvent passing only the two download message types, both of which
    // carry a TDownloadInfo payload. A message whose payload is already gone is ignored.
    auto *message = static_cast<TMessageEvent<TDownloadInfo> *>(event);
    const std::unique_ptr<TDownloadInfo> record = message->takePayload();
    if (!record)
        return;
    const QString key = DownloadKey(record->Url());
    // Late messages of a paused or replaced thread must not revive its task.
    const auto found = m_running.find(key);
    // For example, after a restart gives Id 4, messages still queued from thread 3 no longer match
    // and are dropped here.
    if (found == m_running.end() || found->second->Id != message->param())
        return;
    if (event->type() == QEvent::Type(WM_DOWNLOAD_PROGRESS)) {
        // OnProgress still sees the Retrying state and the retry's reason before the stored state
        // is overwritten.
        if (OnProgress)
            OnProgress(*record);
        record->finished = TDownloadInfo::Downloading; // a retry is still a download
        UpdateTask(*record);
        return;
    }
    // The end of a task: finished, or failed for good.
    if (OnFinish)
        OnFinish(*record);
    // A failed task is not reported to the owner; only Finished posts the plain end message.
    if (m_owner && record->finished == TDownloadInfo::Finished)
        PostMessage(m_owner, WM_DOWNLOAD_END);
    // Retire stores no state, unlike StopTask, so the Finished or Failed record written next is
    // not overwritten by Stopped.
    Retire(key);
    UpdateTask(*record);
}
