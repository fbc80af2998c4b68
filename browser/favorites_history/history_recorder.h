#pragma once

#include "browser/favorites_history/history.h"

#include <QHash>
#include <QList>
#include <QTimer>

class TStoreWriter;

// Records the visits of the tabs: once per navigation, with the title the page ends up with,
// written a moment later on the store's writer thread, several visits in one transaction.
// Used on the user-interface thread.
class THistoryRecorder
{
public:
    THistoryRecorder(THistory &history, TStoreWriter &writer, int delayMs = 1000);
    // Writes what is pending; the writer runs it before it ends.
    ~THistoryRecorder();

    // A title change of the page a tab shows. A new address is a new visit; a later title of
    // the same address only names the visit while it waits to be written.
    void Visit(const void *tab, const QString &url, const QString &title);
    // A tab was closed on this page: stored after the pending visits, and stored when this
    // returns (the caller reads the closed pages next).
    void RecordClosed(const void *tab, const THistoryInfo &info);
    // Hands the pending visits to the writer now.
    void WritePending();

private:
    struct TPending {
        const void *tab;
        THistoryInfo info;
    };

    THistory &m_history;
    TStoreWriter &m_writer;
    QList<TPending> m_pending;
    QHash<const void *, QString> m_address; // the last address recorded per tab
    QTimer m_timer;
};
