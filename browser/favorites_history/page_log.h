#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDb;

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

// The pages open at the last exit (sb_page_log).
class TPageLog
{
public:
    explicit TPageLog(TDb &db);

    // Adds one row per address, in order, in one transaction; false for an empty list or a failure.
    bool SavePages(const QStringList &urls);
    void ClearPages();
    // In insertion order; empty when the query fails.
    QList<TPageInfo> GetPages();
    // 0 when the query fails.
    int GetPageCount();

private:
    TDb &m_db;
};
