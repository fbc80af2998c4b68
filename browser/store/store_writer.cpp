/*
 * Runs posted jobs one at a time, in posting order, on a worker thread started by the constructor.
 * Every queue change happens under m_lock: Post wakes the thread through m_wake, and Flush sleeps
 * on m_idle. The destructor's stop flag ends the thread only once the queue is empty.
 */
#include "browser/store/store_writer.h"

TStoreWriter::TStoreWriter() : m_thread([this] { Run(); })
{
}

TStoreWriter::~TStoreWriter()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void TStoreWriter::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void TStoreWriter::Flush()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // m_running covers the job already taken off the queue, so Flush does not return while that
    // job is still running.
    m_idle.wait(guard, [this] { return m_jobs.empty() && !m_running; });
}

void TStoreWriter::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and nothing is left to write
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        guard.unlock();
        try {
            job();
        } catch (...) {
            // A store reports failures by its result; nothing may end this thread.
        }
        guard.lock();
        m_running = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
