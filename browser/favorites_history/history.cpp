#include "browser/favorites_history/history.h"

#include "browser/store/db.h"
#include "common/qrn_function.h"

#include <QUrl>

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

// Suggestions look at this many of the newest rows first: a term that matches often is found
// there, and only a rarer one needs the text index.
constexpr int RecentRows = 2000;

// Rows the index lacks are scanned in ranges of this many ids, newest first: each range holds
// the data file's lock for a few milliseconds only.
constexpr int ScanRows = 5000;

// Closed pages are looked for among this many of the newest rows, read by id: few rows are
// closed ones, and a search by time would walk the whole history to find them.
constexpr int RecentClosedRows = 20000;

// The trigram index finds terms of three characters or more; other than ASCII, a text is
// looked for in its encoded forms, which are longer.
bool IsIndexable(const QString &text)
{
    return text.toUcs4().size() >= 3 || QByteArray(text.toUtf8()).size() > text.size();
}

// The text as one FTS5 phrase: its three-character pieces in order, that is the text itself.
QString Phrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The text as an address holds it: every character beyond printable ASCII percent-encoded.
QString PercentEncodedText(const QString &text)
{
    QByteArray printable;
    for (char c = 0x21; c < 0x7f; ++c)
        printable += c;
    return QString::fromLatin1(QUrl::toPercentEncoding(text, printable));
}

} // namespace

THistory::THistory(TDb &db) : m_db(db)
{
}

bool THistory::AddHistory(const THistoryInfo &info)
{
    return AddHistories({info});
}

// Per visit: today's row of the address (the newest, if several) gets the time; only when there
// was none is a row added. The first visit of the day keeps its title. MAX(+id), not MAX(id):
// the latter walks the whole table by id when the file has no index of addresses; this one
// reads today's rows by their time.
bool THistory::AddHistories(const QList<THistoryInfo> &visits)
{
    if (visits.isEmpty())
        return true;
    const QDateTime now = Now();
    const qint64 dayStart = DateTimeToUnixLocal(QDateTime(now.date(), QTime(0, 0), Qt::LocalTime));
    const qint64 time = DateTimeToUnixLocal(now);
    QList<TSqlStatement> script;
    for (const THistoryInfo &info : visits) {
        const int closed = info.isclose ? 1 : 0;
        const QString url = UrlWithoutUserInfo(info.site_url);
        script.append(
            {QStringLiteral("UPDATE sb_history SET create_time = ?, isclose = ? WHERE id = "
                            "(SELECT MAX(+id) FROM sb_history WHERE site_url = ? AND create_time >= ?);"),
             {time, closed, url, dayStart}});
        script.append({QStringLiteral("INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
                                      "SELECT ?, ?, ?, ? WHERE changes() = 0;"),
                       {info.site_name.left(MaxTitleLength), url, time, closed}});
    }
    return m_db.ExecuteScript(script);
}

void THistory::ClearHistory()
{
    QList<TSqlStatement> script{{QStringLiteral("DELETE FROM sb_history;"), {}}};
    if (m_db.HistoryTextIndex() != THistoryTextIndex::None)
        script.append(
            {QStringLiteral("INSERT INTO sb_history_text (sb_history_text) VALUES ('delete-all');"), {}});
    m_db.ExecuteScript(script);
}

bool THistory::DeleteHistory(const QString &id)
{
    bool isNumber = false;
    const qint64 row = id.trimmed().toLongLong(&isNumber);
    return isNumber && m_db.Execute(QStringLiteral("DELETE FROM sb_history WHERE id = ?"), {row});
}

QList<THistoryInfo> THistory::GetHistoryLike(const QString &text)
{
    // Addresses are stored percent-encoded, so Chinese typed text is also looked for in that form.
    const QString encoded = PercentEncodedText(text);
    const QString pattern = QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%');
    const QString encodedPattern = QLatin1Char('%') + EscapeLike(encoded) + QLatin1Char('%');
    const QString inAddress =
        QStringLiteral("(h.site_url LIKE ? ESCAPE '\\' OR h.site_url LIKE ? ESCAPE '\\')");
    const QString inTitle = QStringLiteral("stored_text_contains(h.site_name, ?)");
    const QString matches = inAddress + QStringLiteral(" OR ") + inTitle;
    const QVariantList patterns{pattern, encodedPattern, text};
    const qint64 indexedFrom = IsIndexable(text) ? m_db.HistoryTextIndexedFrom() : -1;
    if (indexedFrom < 0)
        return ScanBelow(ReadNumber(QStringLiteral("SELECT MAX(id) AS t FROM sb_history"), {}) + 1, matches,
                         patterns, {});
    // Six among the newest rows are the six newest of all.
    QList<THistoryInfo> rows = Select(
        QStringLiteral("SELECT h.* FROM sb_history h WHERE h.id > (SELECT MAX(id) FROM sb_history) - ? "
                       "AND (") +
            matches + QStringLiteral(") ORDER BY h.id DESC LIMIT 0, 6"),
        QVariantList{RecentRows} + patterns);
    if (rows.size() == 6)
        return rows;
    // The index may hold rows deleted since; the join drops them, and the conditions above keep
    // their own notion of letter case. Titles are indexed as hex digits of their stored bytes.
    QStringList addressPhrases{QStringLiteral("site_url : ") + Phrase(encoded)};
    if (encoded != text)
        addressPhrases.append(QStringLiteral("site_url : ") + Phrase(text));
    rows = Select(
        QStringLiteral("SELECT h.* FROM sb_history_text t JOIN sb_history h ON h.id = t.rowid "
                       "WHERE sb_history_text MATCH (? || ' OR site_name : \"' || hex(lower(?)) || '\"') "
                       "AND t.rowid >= ? AND (") +
            matches + QStringLiteral(") ORDER BY t.rowid DESC LIMIT 0, 6"),
        QVariantList{addressPhrases.join(QStringLiteral(" OR ")), text, indexedFrom} + patterns);
    // Older rows than the index holds yet are scanned: they all come after those it found.
    return rows.size() == 6 || indexedFrom == 0 ? rows : ScanBelow(indexedFrom, matches, patterns, rows);
}

// Appends the newest rows below the id `below` that meet `matches` to `found`, up to six in all.
QList<THistoryInfo> THistory::ScanBelow(qint64 below, const QString &matches, const QVariantList &patterns,
                                        QList<THistoryInfo> found)
{
    const qint64 lowest = ReadNumber(QStringLiteral("SELECT MIN(id) AS t FROM sb_history"), {});
    for (qint64 top = below; found.size() < 6 && lowest >= 0 && top > lowest; top -= ScanRows)
        found += Select(QStringLiteral("SELECT h.* FROM sb_history h WHERE h.id < ? AND h.id >= ? AND (") +
                            matches + QStringLiteral(") ORDER BY h.id DESC LIMIT ?"),
                        QVariantList{top, top - ScanRows} + patterns + QVariantList{6 - found.size()});
    return found;
}

QList<THistoryInfo> THistory::GetHistoryBetween(qint64 from, qint64 to)
{
    return Select(QStringLiteral("SELECT * FROM sb_history WHERE create_time <= ? AND create_time >= ? "
                                 "ORDER BY create_time DESC"),
                  {to, from});
}

qint64 THistory::LatestVisitBefore(qint64 time)
{
    return ReadNumber(QStringLiteral("SELECT MAX(create_time) AS t FROM sb_history WHERE create_time < ?"),
                      {time});
}

qint64 THistory::EarliestVisitAfter(qint64 time)
{
    return ReadNumber(QStringLiteral("SELECT MIN(create_time) AS t FROM sb_history WHERE create_time > ?"),
                      {time});
}

qint64 THistory::ReadNumber(const QString &sql, const QVariantList &params)
{
    const auto table = m_db.Query(sql, params);
    if (!table || table->Count() == 0 || table->FieldAsString(QStringLiteral("t")).isEmpty())
        return -1;
    return table->FieldAsInteger(QStringLiteral("t"));
}

QList<THistoryInfo> THistory::MostVisited(int count)
{
    // With MAX(id) the other columns come from the newest row of each address. The newest rows
    // are read by id, whatever the size of the history.
    return Select(QStringLiteral("SELECT MAX(id) AS id, site_name, site_url, create_time FROM sb_history "
                                 "WHERE id > (SELECT MAX(id) FROM sb_history) - ? "
                                 "AND (site_url LIKE 'http://%' OR site_url LIKE 'https://%') "
                                 "GROUP BY site_url ORDER BY COUNT(*) DESC, MAX(id) DESC LIMIT ?"),
                  {MostVisitedRows, count});
}

QList<THistoryInfo> THistory::GetClosedHistory()
{
    // "+create_time": sorting the few found rows beats walking the index of times.
    return Select(QStringLiteral("SELECT * FROM sb_history WHERE id > (SELECT MAX(id) FROM sb_history) - ? "
                                 "AND isclose = 1 ORDER BY +create_time DESC LIMIT 0, 10"),
                  {RecentClosedRows});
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
