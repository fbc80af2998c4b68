/*
 * Batches the tabs' visits on the user-interface thread and posts them to the store's writer
 * thread. Visit queues each new address of a tab and starts the single-shot timer. WritePending
 * moves the whole queue into one AddHistories call, and runs when the timer fires, from the
 * destructor, or at the start of RecordClosed.
 */
#include "browser/favorites_history/history_recorder.h"

#include "browser/store/store_writer.h"

THistoryRecorder::THistoryRecorder(THistory &history, TStoreWriter &writer, int delayMs)
    : m_history(history), m_writer(writer)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { WritePending(); });
}

THistoryRecorder::~THistoryRecorder()
{
    WritePending();
}

void THistoryRecorder::Visit(const void *tab, const QString &url, const QString &title)
{
    const auto known = m_address.constFind(tab);
    // Same address as last recorded for this tab: no new visit. Only the queued entries of it take
    // the new title; once they are written, the title no longer changes.
    if (known != m_address.constEnd() && *known == url) {
        for (TPending &pending : m_pending) {
            if (pending.tab == tab && pending.info.site_url == url)
                pending.info.site_name = title;
        }
        return;
    }
    m_address.insert(tab, url);
    m_pending.append(TPending{tab, {QString(), title, url, 0, false}});
    if (!m_timer.isActive())
        m_timer.start();
}

void THistoryRecorder::RecordClosed(const void *tab, const THistoryInfo &info)
{
    m_address.remove(tab);
    WritePending();
    THistory &history = m_history;
    m_writer.Post([&history, info] { history.AddHistory(info); });
    m_writer.Flush();
}

void THistoryRecorder::WritePending()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    QList<THistoryInfo> visits;
    for (const TPending &pending : m_pending)
        visits.append(pending.info);
    m_pending.clear();
    THistory &history = m_history;
    m_writer.Post([&history, visits] { history.AddHistories(visits); });
}
