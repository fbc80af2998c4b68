/*
 * Keeps, per profile slot, the addresses open in the browser so they can be offered again.
 * PagesToLog filters the tab strip, and TPageLog reads and writes sb_page_log rows tagged with its
 * slot, ordered by row id. TPageLogKeeper polls the open pages on a timer and posts ReplacePages
 * to the writer thread only when they differ from its last write.
 */
#include "browser/favorites_history/page_log.h"

#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

namespace
{
// One row a page, in page order.
QList<TSqlStatement> Inserts(const QStringList &urls, int slot)
{
    QList<TSqlStatement> script;
    for (const QString &url : urls)
        script.append({QStringLiteral("INSERT INTO sb_page_log (url, slot) VALUES (?, ?);"),
                       {UrlWithoutUserInfo(url), slot}});
    return script;
}

QList<TPageInfo> PagesOf(std::unique_ptr<TSQLiteTable> table)
{
    QList<TPageInfo> pages;
    // A null table from a failed query gives an empty list.
    for (; table && !table->Eof(); table->Next())
        pages.append({table->FieldAsString(QStringLiteral("url"))});
    return pages;
}
} // namespace

QStringList PagesToLog(const QList<TTabPageAddress> &pages)
{
    QStringList urls;
    for (const TTabPageAddress &page : pages) {
        // The start page is compared exactly, while about:blank is compared in any letter case.
        if (page.isOptionsPage || page.url.isEmpty() ||
            page.url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0 ||
            page.url == QLatin1String(StartPageAddress))
            continue;
        urls.append(page.url);
    }
    return urls;
}

TPageLog::TPageLog(TDb &db, int slot) : m_db(db), m_slot(slot)
{
}

bool TPageLog::SavePages(const QStringList &urls)
{
    if (urls.isEmpty())
        return false;
    return m_db.ExecuteScript(Inserts(urls, m_slot));
}

bool TPageLog::ReplacePages(const QStringList &urls)
{
    // The delete and the inserts form one script. With an empty list only the delete runs, which
    // empties this slot.
    return m_db.ExecuteScript(
        QList<TSqlStatement>{{QStringLiteral("DELETE FROM sb_page_log WHERE slot = ?;"), {m_slot}}} +
        Inserts(urls, m_slot));
}

void TPageLog::ClearPages()
{
    m_db.Execute(QStringLiteral("DELETE FROM sb_page_log"));
}

QList<TPageInfo> TPageLog::GetPages()
{
    return PagesOf(
        m_db.Query(QStringLiteral("SELECT url FROM sb_page_log WHERE slot = ? ORDER BY id"), {m_slot}));
}

QString TPageLog::NotRunning(const QList<int> &runningSlots, QVariantList &params)
{
    QStringList marks;
    for (const int slot : runningSlots) {
        marks.append(QStringLiteral("?"));
        params.append(slot);
    }
    return QStringLiteral("slot NOT IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

QList<TPageInfo> TPageLog::GetEndedPages(const QList<int> &runningSlots)
{
    QVariantList params;
    const QString where = NotRunning(runningSlots, params);
    // "slot <> ?" is 0 for this process's own slot, so its rows sort first, then the other slots
    // in ascending order, each in id order. Example: own slot 2, running [3], rows in slots 1 and
    // 2 give slot 2's pages, then slot 1's.
    return PagesOf(m_db.Query(QStringLiteral("SELECT url FROM sb_page_log WHERE ") + where +
                                  QStringLiteral(" ORDER BY slot <> ?, slot, id"),
                              params + QVariantList{m_slot}));
}

void TPageLog::ForgetEndedPages(const QList<int> &runningSlots)
{
    QVariantList params;
    const QString where = NotRunning(runningSlots, params);
    // "slot <> ?" spares this process's own slot even when it is absent from runningSlots. Its
    // value leads the parameters to match the placeholder order.
    m_db.Execute(QStringLiteral("DELETE FROM sb_page_log WHERE slot <> ? AND ") + where,
                 QVariantList{m_slot} + params);
}

int TPageLog::GetPageCount()
{
    const auto table =
        m_db.Query(QStringLiteral("SELECT COUNT(id) c FROM sb_page_log WHERE slot = ?"), {m_slot});
    return table ? int(table->FieldAsInteger(QStringLiteral("c"))) : 0;
}

TPageLogKeeper::TPageLogKeeper(TPageLog &log, TStoreWriter &writer,
                               std::function<std::optional<QStringList>()> openPages, int intervalMs)
    : m_log(log), m_writer(writer), m_openPages(std::move(openPages))
{
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Check(); });
}

void TPageLogKeeper::Start()
{
    // Seeding from the log means the first Check writes nothing when the open pages already equal
    // it.
    m_written.clear();
    for (const TPageInfo &page : m_log.GetPages())
        m_written.append(page.url);
    m_timer.start();
}

void TPageLogKeeper::Stop()
{
    m_timer.stop();
}

void TPageLogKeeper::Check()
{
    const std::optional<QStringList> pages = m_openPages();
    // No list (the log must stay) or an unchanged one means no write. m_written takes the new list
    // as soon as the write is posted.
    if (!pages || *pages == m_written)
        return;
    m_written = *pages;
    TPageLog &log = m_log;
    const QStringList urls = *pages;
    // The lambda holds the log by reference and its own copy of the list.
    m_writer.Post([&log, urls] { log.ReplacePages(urls); });
}
