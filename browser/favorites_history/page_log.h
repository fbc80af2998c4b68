#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <optional>

class TDb;
class TStoreWriter;

// One logged page.
struct TPageInfo {
    QString url;
};

// A page of the tab strip as the close sequence sees it.
struct TTabPageAddress {
    QString url;                // last known address
    bool isOptionsPage = false; // the options page shown as a tab
};

// The addresses worth restoring, in tab order: the options page, empty addresses and
// "about:blank" (any letter case) are left out.
QStringList PagesToLog(const QList<TTabPageAddress> &pages);

// The pages open at the last exit (sb_page_log). Each browser process (a window of its own)
// keeps its own list, under the number of its profile slot.
class TPageLog
{
public:
    explicit TPageLog(TDb &db, int slot = 1);

    // Adds one row per address, in order, in one transaction; false for an empty list or a failure.
    bool SavePages(const QStringList &urls);
    // Replaces this process's list with these addresses in one transaction (an empty list
    // empties it).
    bool ReplacePages(const QStringList &urls);
    // Empties the log of every process.
    void ClearPages();
    // This process's list, in insertion order; empty when the query fails.
    QList<TPageInfo> GetPages();
    // The pages left by processes that no longer run: every slot but runningSlots (this process's
    // own slot holds what its previous process left). Slot by slot, in insertion order.
    QList<TPageInfo> GetEndedPages(const QList<int> &runningSlots);
    // Drops the lists of other ended processes once their pages are open here.
    void ForgetEndedPages(const QList<int> &runningSlots);
    // 0 when the query fails.
    int GetPageCount();

private:
    // "slot NOT IN (...)" of the running slots; the placeholders' values are appended to params.
    static QString NotRunning(const QList<int> &runningSlots, QVariantList &params);

    TDb &m_db;
    const int m_slot;
};

// Keeps the page log equal to the open pages while the browser runs, so that the pages are
// offered again after a crash: about once a second it compares the open pages with what it
// wrote last and, only when they differ, rewrites the log on the store's writer thread.
// Used on the user-interface thread.
class TPageLogKeeper
{
public:
    // openPages gives the addresses to log, or nothing while the log must stay as it is
    // (the offer to restore it is still open).
    TPageLogKeeper(TPageLog &log, TStoreWriter &writer, std::function<std::optional<QStringList>()> openPages,
                   int intervalMs = 1000);

    // Starts from what the log holds now.
    void Start();
    void Stop();

private:
    void Check();

    TPageLog &m_log;
    TStoreWriter &m_writer;
    std::function<std::optional<QStringList>()> m_openPages;
    QStringList m_written;
    QTimer m_timer;
};
