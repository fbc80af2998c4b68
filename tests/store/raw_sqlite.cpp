/*
 * Wraps one read-write SQLite connection for tests. Each query is prepared, bound, stepped and
 * finalized within a single call, and rows, column and value narrow the same row list step by
 * step. A connection that failed to open is held as null, so every later query yields an empty
 * result or false.
 */
#include "tests/store/raw_sqlite.h"

#include <sqlite3.h>

#include <memory>

namespace
{
struct StatementDeleter {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(sqlite3 *conn, const char *sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *raw = nullptr;
    // A null connection or a prepare error gives a null statement, which callers treat as no rows;
    // the length -1 makes SQLite read sql up to its terminating nul.
    if (!conn || sqlite3_prepare_v2(conn, sql, -1, &raw, nullptr) != SQLITE_OK)
        return nullptr;
    Statement stmt(raw);
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(raw, i + 1, params.at(i).constData(), params.at(i).size(), SQLITE_TRANSIENT);
    return stmt;
}
} // namespace

RawSqlite::RawSqlite(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed and dropped here,
        // and isOpen then reports false.
        sqlite3_close(m_conn);
        m_conn = nullptr;
    }
}

RawSqlite::~RawSqlite()
{
    sqlite3_close(m_conn);
}

QList<QList<QByteArray>> RawSqlite::rows(const char *sql, const QList<QByteArray> &params)
{
    QList<QList<QByteArray>> result;
    const Statement stmt = prepare(m_conn, sql, params);
    // A step error ends the loop just as the last row does, so a failing query returns the rows
    // read so far.
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        QList<QByteArray> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            if (sqlite3_column_type(stmt.get(), i) == SQLITE_NULL) {
                row.append(QByteArray());
                continue;
            }
            // Zero-length blobs come back as a null pointer, and the empty-string fallback keeps
            // them as empty arrays.
            const char *bytes = static_cast<const char *>(sqlite3_column_blob(stmt.get(), i));
            row.append(QByteArray(bytes ? bytes : "", sqlite3_column_bytes(stmt.get(), i)));
        }
        result.append(row);
    }
    return result;
}

QList<QByteArray> RawSqlite::column(const char *sql, const QList<QByteArray> &params)
{
    QList<QByteArray> values;
    for (const QList<QByteArray> &row : rows(sql, params))
        values.append(row.value(0));
    return values;
}

QByteArray RawSqlite::value(const char *sql, const QList<QByteArray> &params)
{
    return column(sql, params).value(0);
}

bool RawSqlite::exec(const char *sql, const QList<QByteArray> &params)
{
    const Statement stmt = prepare(m_conn, sql, params);
    // Only SQLITE_DONE counts as success, so a statement that yields a row reports false.
    return stmt && sqlite3_step(stmt.get()) == SQLITE_DONE;
}
