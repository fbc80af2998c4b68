#pragma once

#include "browser/favorites_history/history.h"

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Finds the address-bar suggestions on a thread of its own, so typing never waits for the
// data file. Only the newest question is answered: one asked while another runs replaces it,
// and an answer that a newer question overtook is dropped.
class THistorySuggester : public QObject
{
public:
    explicit THistorySuggester(THistory &history);
    // Waits for the query that is running; unanswered questions stay unanswered.
    ~THistorySuggester() override;

    // answer gets the addresses of GetHistoryLike(text), on the thread this object lives in.
    void Ask(const QString &text, std::function<void(const QStringList &)> answer);

private:
    void Run();

    THistory &m_history;
    std::mutex m_lock;
    std::condition_variable m_wake;
    QString m_text;
    bool m_asked = false;
    bool m_stop = false;
    quint64 m_question = 0;                            // the newest question's number
    std::function<void(const QStringList &)> m_answer; // used on this object's thread only
    std::thread m_thread;
};
