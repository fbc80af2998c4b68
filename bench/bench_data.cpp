/*
 * Writes the test data the benchmarks load: FillFavorites adds numbered rows to an sb_fav table
 * that must already exist, and WriteBookmarkFile streams an HTML bookmark file in the Netscape
 * export layout. Row insertion goes through InsertRows, which prepares one statement, lets a
 * callback bind each row's values, and runs every row inside a single transaction.
 */
#include "bench/bench_data.h"

#include <QByteArray>
#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace
{

using TDatabase = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using TStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Runs `insert` once per row in one transaction; the row callback binds the parameters.
bool InsertRows(const QString &file, const char *sql, int rows, const std::function<void(sqlite3_stmt *, int)> &bind)
{
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open(file.toUtf8().constData(), &raw);
    // The handle is wrapped before the result is checked, because SQLite can hand back a handle
    // even when opening fails, and that handle still has to be closed.
    TDatabase db(raw, &sqlite3_close);
    if (opened != SQLITE_OK)
        return false;
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *rawInsert = nullptr;
    // If preparing fails, for example because the table is missing, rawInsert stays null and the
    // check below returns false.
    sqlite3_prepare_v2(db.get(), sql, -1, &rawInsert, nullptr);
    TStatement insert(rawInsert, &sqlite3_finalize);
    if (!insert)
        return false;
    // When rows is zero or negative, no row is inserted and an empty transaction is committed, so
    // the function returns true.
    for (int i = 0; i < rows; ++i) {
        bind(insert.get(), i);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return false;
        // The reset lets the same statement run for the next row; the callback binds every
        // parameter again each time.
        sqlite3_reset(insert.get());
    }
    return sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BindText(sqlite3_stmt *statement, int index, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because callers pass temporaries from toUtf8()
    // that are destroyed right after this call.
    sqlite3_bind_text(statement, index, text.constData(), text.size(), SQLITE_TRANSIENT);
}

} // namespace

bool FillFavorites(const QString &file, int count, int pages, const QString &pagePrefix,
                   const QString &otherPrefix)
{
    return InsertRows(file, "INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES (?, ?, ?)", count,
                      [&](sqlite3_stmt *insert, int i) {
                          BindText(insert, 1, QStringLiteral("收藏 %1").arg(i).toUtf8());
                          // With pages = 3, rows 0 to 2 get pagePrefix plus "0" to "2", and row 3
                          // gets otherPrefix plus "3"; the ranking column starts at 1.
                          BindText(insert, 2, ((i < pages ? pagePrefix : otherPrefix) + QString::number(i)).toUtf8());
                          sqlite3_bind_int(insert, 3, i + 1);
                      });
}

bool WriteBookmarkFile(const QString &path, int links)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
               "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n");
    const QByteArray icon = "data:image/png;base64," + QByteArray(60, 'A');
    for (int i = 0; i < links; ++i) {
        // Every 1000 links a new folder opens, and the one before it is closed first: at i = 0
        // folder 0 opens, and at i = 1000 folder 0 closes and folder 1 opens.
        if (i % 1000 == 0)
            file.write((i ? "    </DL><p>\n" : QByteArray()) + "    <DT><H3 ADD_DATE=\"1700000000\">文件夹 " +
                       QByteArray::number(i / 1000) + "</H3>\n    <DL><p>\n");
        // Hosts repeat every 9973 links, while the path carries i, so every address stays
        // distinct.
        file.write("        <DT><A HREF=\"https://site" + QByteArray::number(i % 9973) +
                   ".example.com/page/" + QByteArray::number(i) +
                   "?a=1&amp;b=2\" ADD_DATE=\"1700000000\" ICON=\"" + icon + "\">页面 " +
                   QByteArray::number(i) + " &amp; more</A>\n");
    }
    file.write("    </DL><p>\n</DL><p>\n");
    // The results of the individual writes are ignored; the device's error state is checked once,
    // at the end.
    return file.error() == QFileDevice::NoError;
}
