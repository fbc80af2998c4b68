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
    explicit THistory(TDb &db);

    // The clock used for visit times and the day start; replaceable for tests.
    std::function<QDateTime()> Now = &QDateTime::currentDateTime;

    // Records a visit (or a closed page): today's row of the address gets the new time,
    // otherwise a row is added. False when the lookup or the write fails.
    bool AddHistory(const THistoryInfo &info);
    void ClearHistory();
    // False when the id is not a number or the statement fails.
    bool DeleteHistory(const QString &id);
    // At most 6 rows whose address contains the text literally, newest insert first.
    QList<THistoryInfo> GetHistoryLike(const QString &text);
    // Rows with from <= create_time <= to, latest first.
    QList<THistoryInfo> GetHistoryBetween(qint64 from, qint64 to);
    // At most 10 closed pages, latest first.
    QList<THistoryInfo> GetClosedHistory();

private:
    QList<THistoryInfo> Select(const QString &sql, const QVariantList &params = {});

    TDb &m_db;
};
