#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs the stores' writes (and reads that must see them) one after another on a thread of its
// own, so that the interface never waits for the disk. Jobs run in the order they were posted.
class TStoreWriter
{
public:
    TStoreWriter();
    // Runs what is still queued, then ends the thread.
    ~TStoreWriter();
    TStoreWriter(const TStoreWriter &) = delete;
    TStoreWriter &operator=(const TStoreWriter &) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted before has run.
    void Flush();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false; // a job has been taken and is running
    bool m_stop = false;
    std::thread m_thread;
};
