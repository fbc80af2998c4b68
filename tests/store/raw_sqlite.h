#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

// A plain SQLite connection that sees the bytes as stored, independent of TDb and its text conversion.
class RawSqlite
{
public:
    explicit RawSqlite(const QString &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    bool isOpen() const { return m_conn != nullptr; }
    // Every row of the query, each value as its stored bytes (integers as decimal text, NULL as a
    // null array); params are bound as texts to the "?" placeholders in order.
    QList<QList<QByteArray>> rows(const char *sql, const QList<QByteArray> &params = {});
    // The first column of each row.
    QList<QByteArray> column(const char *sql, const QList<QByteArray> &params = {});
    // The first value of the first row, or a null array.
    QByteArray value(const char *sql, const QList<QByteArray> &params = {});
    bool exec(const char *sql, const QList<QByteArray> &params = {});

private:
    sqlite3 *m_conn = nullptr;
};
