/*
 * Opens the data file with SQLite directly, drops the history text table, its fill table, its
 * insert trigger and the URL index, and then inserts every row inside one transaction through a
 * single prepared statement that is reset after each row. The return value reflects the COMMIT
 * alone.
 */
#include "bench/history_rows.h"

#include <QDateTime>

#include <sqlite3.h>

bool FillHistory(const QString &file, int rows)
{
    // Seconds in three 365-day years, with leap days ignored.
    constexpr qint64 ThreeYears = 3LL * 365 * 24 * 3600;
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        // sqlite3_open can return a handle even when it fails, so the handle is closed on this
        // path as well.
        sqlite3_close(db);
        return false;
    }
    // What opening the file may have added goes first: its trigger would index the rows now.
    sqlite3_exec(db,
                 "DROP TRIGGER IF EXISTS sb_history_text_insert; DROP TABLE IF EXISTS sb_history_text; "
                 "DROP TABLE IF EXISTS sb_history_text_fill; DROP INDEX IF EXISTS idx_sb_history_url; BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO sb_history (site_name, site_url, create_time, isclose) VALUES (?, ?, ?, 0)", -1,
        &insert, nullptr);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < rows; ++i) {
        const QByteArray url = "http://site" + QByteArray::number(i % HistorySites) + ".example.com/page/" +
                               QByteArray::number(i);
        const QByteArray name = "Page " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, url.constData(), url.size(), SQLITE_TRANSIENT);
        // Times rise linearly with i, and the product is computed in qint64 before the division.
        // For example, rows = 4 and i = 2 give now - ThreeYears + ThreeYears*2/4, which is a year
        // and a half ago.
        sqlite3_bind_int64(insert, 3, now - ThreeYears + ThreeYears * i / rows);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
