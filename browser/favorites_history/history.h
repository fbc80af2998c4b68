#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class TDb;

// One row of sb_history.
struct THistoryInfo {
    QString id;             // the row id as decimal text
    QString site_name;      // page title
    QString site_url;       // page address as the engine reported it
    qint64 create_time = 0; // latest visit, Unix seconds of local time
    bool isclose = false;   // written because a tab was closed; never read back
};

// The history table: one row per address and calendar day, plus the rows of closed tabs.
// Stateless apart from the clock; callable from any thread (TDb serialises statements).
class THistory
{
public:
    // Longer titles are cut to this many characters before they are stored.
    static constexpr int MaxTitleLength = 255;

    explicit THistory(TDb &db);

    // The clock used for visit times and the day start; replaceable for tests.
    std::function<QDateTime()> Now = &QDateTime::currentDateTime;

    // Records a visit (or a closed page): today's row of the address gets the new time,
    // otherwise a row is added. False when the lookup or the write fails.
    bool AddHistory(const THistoryInfo &info);
    // The same for several visits, in order, in one transaction.
    bool AddHistories(const QList<THistoryInfo> &visits);
    void ClearHistory();
    // False when the id is not a number or the statement fails.
    bool DeleteHistory(const QString &id);
    // At most 6 rows whose address or title contains the text literally (ASCII letters in any
    // case; in an address also in its percent-encoded form), newest insert first.
    QList<THistoryInfo> GetHistoryLike(const QString &text);
    // Rows with from <= create_time <= to, latest first.
    QList<THistoryInfo> GetHistoryBetween(qint64 from, qint64 to);
    // The time of the latest visit before `time`, or of the earliest after it; -1 when none.
    qint64 LatestVisitBefore(qint64 time);
    qint64 EarliestVisitAfter(qint64 time);
    // At most `count` web addresses (http, https) visited on the most days, the most recent
    // first among equals, each with its latest title; counted over the newest rows only.
    static constexpr int MostVisitedRows = 20000;
    QList<THistoryInfo> MostVisited(int count);
    // At most 10 closed pages among the newest rows, latest first.
    QList<THistoryInfo> GetClosedHistory();

private:
    QList<THistoryInfo> Select(const QString &sql, const QVariantList &params = {});
    QList<THistoryInfo> ScanBelow(qint64 below, const QString &matches, const QVariantList &patterns,
                                  QList<THistoryInfo> found);
    // The column "t" of the first row; -1 when there is none or it is NULL.
    qint64 ReadNumber(const QString &sql, const QVariantList &params);

    TDb &m_db;
};
