#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QObject;
class TDownloadQueue;

// One download: a background thread that fetches one address into one file, resuming from
// the bytes already in the file and retrying transient failures until it succeeds, meets a
// permanent error, fails MaxFailures times in a row or is stopped. It reports by posting
// progress (2033) and end (2034) messages to Window; a progress message before a retry carries
// state Retrying with the attempt's number and reason; an end message carries state Finished,
// or Failed with the reason as its text. The message's parameter is Id, so the receiver can tell a replaced
// thread's late messages apart.
class TDownload
{
public:
    // url is the fully percent-encoded address.
    TDownload(TDownloadQueue &queue, const QString &fileName, const QString &url);
    // Stops the thread and waits for it; a stop ends a transfer within about a second.
    ~TDownload();
    TDownload(const TDownload &) = delete;
    TDownload &operator=(const TDownload &) = delete;

    // Set before Resume.
    QObject *Window = nullptr;
    int Id = 0;
    std::chrono::milliseconds RetryInterval{5000};
    // After this many failed attempts in a row that added nothing to the file, the task fails.
    static constexpr int MaxFailures = 10;
    // Shortest time between two progress messages; the first comes with the first data.
    std::chrono::milliseconds ProgressInterval{250};

    // Starts the thread (once).
    void Resume();
    // Asks the thread to end: the running transfer is aborted and nothing more is posted.
    // Callable from any thread, any number of times.
    void StopDownload();
    // True once the thread has left its run (or never started).
    bool Ended() const { return m_ended; }

    const QString &Url() const { return m_url; }

private:
    friend class TDownloadAttempt;

    void Run();
    bool WaitForRetry();

    TDownloadQueue &m_queue;
    const QString m_url;
    const QString m_fileName;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_ended{true};
    qint64 m_storedPosition = 0; // position read from the store before each attempt
    qint64 m_totalSize = 0;      // whole size; 0 while unknown
    QByteArray m_validator;      // ETag or Last-Modified of the bytes in the file
    bool m_fileIsOurs = false;   // an earlier attempt of this thread wrote the file
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    std::thread m_thread;
};
