/*
 * Runs GetHistoryLike on a worker thread started in the constructor and delivers the answer on the
 * object's own thread. Ask stores the text, raises m_asked and numbers the question under the
 * lock. Run takes the latest text, queries with the lock released, then queues the answer, which
 * is delivered only if no newer question has been asked meanwhile.
 */
#include "browser/favorites_history/history_suggester.h"

THistorySuggester::THistorySuggester(THistory &history) : m_history(history), m_thread([this] { Run(); })
{
}

THistorySuggester::~THistorySuggester()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void THistorySuggester::Ask(const QString &text, std::function<void(const QStringList &)> answer)
{
    m_answer = std::move(answer);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text = text;
        m_asked = true;
        ++m_question;
    }
    m_wake.notify_one();
}

void THistorySuggester::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stop || m_asked; });
        if (m_stop)
            return;
        const QString text = m_text;
        const quint64 question = m_question;
        m_asked = false;
        // The lock is released for the query so Ask never waits on it. A question asked meanwhile
        // raises m_asked again and is taken on the next pass.
        guard.unlock();
        QStringList urls;
        for (const THistoryInfo &row : m_history.GetHistoryLike(text))
            urls.append(row.site_url);
        // Dropped with this object if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, question, urls] {
                bool newest;
                {
                    std::lock_guard<std::mutex> newestGuard(m_lock);
                    newest = question == m_question;
                }
                if (newest && m_answer)
                    m_answer(urls);
            },
            Qt::QueuedConnection);
        guard.lock();
    }
}
