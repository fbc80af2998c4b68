#include "browser/favorites_history/history.h"

#include "browser/store/db.h"
#include "common/qrn_function.h"

namespace
{

// Makes every character of a LIKE pattern literal under ESCAPE '\'.
QString EscapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

} // namespace

THistory::THistory(TDb &db) : m_db(db)
{
}

bool THistory::AddHistory(const THistoryInfo &info)
{
    const QDateTime now = Now();
    const qint64 dayStart = DateTimeToUnixLocal(QDateTime(now.date(), QTime(0, 0), Qt::LocalTime));
    const auto today = m_db.Query(
        QStringLiteral("SELECT * FROM sb_history WHERE site_url = ? AND create_time >= ? ORDER BY id DESC"),
        {info.site_url, dayStart});
    if (!today)
        return false;

    const qint64 time = DateTimeToUnixLocal(now);
    const int closed = info.isclose ? 1 : 0;
    // The first visit of the day keeps its title; later ones only move the time.
    if (today->Count() > 0) {
        return m_db.Execute(QStringLiteral("UPDATE sb_history SET create_time = ?, isclose = ? WHERE id = ?"),
                            {time, closed, today->FieldAsInteger(QStringLiteral("id"))});
    }
    return m_db.Execute(QStringLiteral("INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
                                       "VALUES (?, ?, ?, ?)"),
                        {info.site_name, info.site_url, time, closed});
}

void THistory::ClearHistory()
{
    m_db.Execute(QStringLiteral("DELETE FROM sb_history"));
}

bool THistory::DeleteHistory(const QString &id)
{
    bool isNumber = false;
    const qint64 row = id.trimmed().toLongLong(&isNumber);
    return isNumber && m_db.Execute(QStringLiteral("DELETE FROM sb_history WHERE id = ?"), {row});
}

QList<THistoryInfo> THistory::GetHistoryLike(const QString &text)
{
    return Select(QStringLiteral("SELECT * FROM sb_history WHERE site_url LIKE ? ESCAPE '\\' "
                                 "ORDER BY id DESC LIMIT 0, 6"),
                  {QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%')});
}

QList<THistoryInfo> THistory::GetHistoryBetween(qint64 from, qint64 to)
{
    return Select(QStringLiteral("SELECT * FROM sb_history WHERE create_time <= ? AND create_time >= ? "
                                 "ORDER BY create_time DESC"),
                  {to, from});
}

QList<THistoryInfo> THistory::GetClosedHistory()
{
    return Select(
        QStringLiteral("SELECT * FROM sb_history WHERE isclose = 1 ORDER BY create_time DESC LIMIT 0, 10"));
}

QList<THistoryInfo> THistory::Select(const QString &sql, const QVariantList &params)
{
    QList<THistoryInfo> list;
    const auto table = m_db.Query(sql, params);
    if (!table)
        return list;
    for (; !table->Eof(); table->Next()) {
        THistoryInfo info;
        info.id = table->FieldAsString(QStringLiteral("id"));
        info.site_name = table->FieldAsString(QStringLiteral("site_name"));
        info.site_url = table->FieldAsString(QStringLiteral("site_url"));
        info.create_time = table->FieldAsInteger(QStringLiteral("create_time"));
        list.append(info);
    }
    return list;
}
