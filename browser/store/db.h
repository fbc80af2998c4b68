#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

// One statement of a script, with the values for its "?" placeholders.
struct TSqlStatement {
    QString Sql;
    QVariantList Params;
};

// A query result copied completely into memory; the caller owns it and may read it without the lock.
// Columns declared exactly INTEGER or BOOLEAN hold integers, NUMERIC/FLOAT/DOUBLE/REAL floating point,
// BLOB bytes, every other declared type (int, integer, varchar...) text; a column without a declared
// type keeps each value's own storage class.
class TSQLiteTable
{
public:
    TSQLiteTable(QStringList columns, QVector<QVariantList> rows);

    int Count() const;
    // True when the current row is past the last one.
    bool Eof() const;
    // Moves to the next row; false when no row is current afterwards.
    bool Next();

    // Case-insensitive; -1 when the result has no such column.
    int FieldIndex(const QString &name) const;
    // NULL, an unknown column or no current row read as "" and 0; integers read as decimal text.
    QString FieldAsString(const QString &name) const;
    QString FieldAsString(int index) const;
    qint64 FieldAsInteger(const QString &name) const;
    qint64 FieldAsInteger(int index) const;

private:
    QVariant Field(int index) const;

    QStringList m_columns; // upper case
    QVector<QVariantList> m_rows;
    int m_row = 0;
};

// The one gateway to the data file: one connection, one lock, callable from any thread.
// SQL text and text values travel as GBK (code page 936) bytes; text columns are decoded from GBK.
// Values are only ever passed as bound parameters for the "?" placeholders.
class TDb
{
public:
    TDb() = default;
    ~TDb();
    TDb(const TDb &) = delete;
    TDb &operator=(const TDb &) = delete;

    // False, creating nothing, when no file exists at path.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const;

    // Runs one SELECT; nullptr on empty SQL, without an open file or on any failure.
    std::unique_ptr<TSQLiteTable> Query(const QString &sql, const QVariantList &params = {});
    // Runs one statement in its own transaction; a failure rolls back and logs the SQL.
    bool Execute(const QString &sql, const QVariantList &params = {});
    // Runs every line (split on CR LF, CR or LF) whose trimmed text ends with ";" in one transaction;
    // other lines are skipped. A failure rolls back the whole script and logs it.
    bool ExecuteScript(const QString &script);
    // The same rules, one statement per entry.
    bool ExecuteScript(const QList<TSqlStatement> &statements);
    // Row id of the connection's last insert; 0 when unavailable.
    qint64 LastInsertId();

    static void LogFailedSql(const QString &sql);

private:
    void CloseLocked();
    bool RunScript(const QList<TSqlStatement> &statements, const QString &logText);
    bool InTransaction(const std::function<bool()> &body);
    bool RunPlain(const char *sql);
    bool RunStatement(const QString &sql, const QVariantList &params);

    mutable std::mutex m_lock;
    sqlite3 *m_conn = nullptr;
};
