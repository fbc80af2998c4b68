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

// What is wrong with the data file, as far as the browser can tell.
enum class TDbProblem {
    None,
    Missing,  // no file, and none could be made: the browser runs without keeping anything
    NotAFile, // something other than a file (a folder) is in its place
    Damaged,  // corrupt, truncated or not an SQLite file at all
    Foreign,  // an SQLite file without the browser's tables
    ReadOnly, // the file or its folder cannot be written
    Busy,     // another process kept the file locked past the busy time-out
};

// How far the trigram index of history's addresses and titles is.
enum class THistoryTextIndex {
    None,     // the file has none (the SQLite library lacks FTS5, or it could not be made)
    Building, // new visits go into it, older rows are still being added
    Ready,    // it covers every row
};

// What one step of the history text index's background work did.
enum class TIndexStep {
    Done,    // nothing was left to do
    Filled,  // older rows were added to the index
    Merged,  // part of the index's segments were merged
    Retired, // part of an index of an earlier build was removed
    Failed,  // the step was undone (the file is busy or cannot be written)
};

// The one gateway to the data file: one connection, one lock, callable from any thread.
// SQL text and text values travel as GB18030 bytes, which are code page 936's own bytes for every
// character 936 has (the euro sign is its lone byte 0x80), and keep every other character.
// Values are only ever passed as bound parameters for the "?" placeholders.
class TDb
{
public:
    TDb() = default;
    ~TDb();
    TDb(const TDb &) = delete;
    TDb &operator=(const TDb &) = delete;

    // How long a statement waits for another process's lock before it fails.
    int BusyTimeoutMs = 5000;
    // Called (on the failing thread, outside the lock) for every write that fails for a reason
    // other than the statement itself: the file is busy, damaged or read-only. Set before Open.
    std::function<void(TDbProblem)> OnWriteFailed;

    // False, creating nothing, when no file exists at path. A file that opens but cannot be used
    // (damaged, foreign, read-only) gives false too and is left untouched; Problem() says why.
    // An opened file gains the history text index, if it lacks it, empty: its rows are added
    // later, by BuildHistoryTextIndex. The file holds the user's history: it is made readable by
    // its owner only.
    bool Open(const QString &path);
    // Open, but when nothing is at path a new data file with the shipped tables and rows is laid
    // down there first, as setup does.
    bool OpenOrCreate(const QString &path);
    void Close();
    bool IsOpen() const;
    // Why the last Open failed; None after a successful one.
    TDbProblem Problem() const;
    // Moves the file of the last Open aside (its name gains a time stamp and ".bak"), lays down a
    // new data file with the shipped tables and rows in its place and opens it. The moved file's
    // path is put in keptAs. False when the folder does not allow it.
    bool StartNewFile(QString *keptAs = nullptr);
    // Whether history suggestions can use the trigram index of the data file.
    THistoryTextIndex HistoryTextIndex() const;
    // Rows with this id or a higher one are all in the text index: 0 when it covers every row,
    // -1 when there is no index.
    qint64 HistoryTextIndexedFrom();
    // One short transaction of the index's background work, of the size `amount` gives for its
    // kind: merges about that many pages of the index's segments, or adds that many older history
    // rows to it, newest first, or removes that many blocks of an index of an earlier build. Where
    // it got to is kept in the file, so a later open goes on from there. heldMs gets how long the
    // step held the lock.
    TIndexStep BuildHistoryTextIndex(const std::function<int(TIndexStep)> &amount, double *heldMs = nullptr);

    // Runs one SELECT; nullptr on empty SQL, without an open file or on any failure.
    std::unique_ptr<TSQLiteTable> Query(const QString &sql, const QVariantList &params = {});
    // Runs one statement in its own transaction; a failure rolls back and logs the SQL.
    bool Execute(const QString &sql, const QVariantList &params = {});
    // Runs every line (split on CR LF, CR or LF) whose trimmed text ends with ";" in one transaction;
    // other lines are skipped. A failure rolls back the whole script and logs it.
    bool ExecuteScript(const QString &script);
    // The same rules, one statement per entry.
    bool ExecuteScript(const QList<TSqlStatement> &statements);
    // Runs one INSERT like Execute and gives the new row's id, read under the same lock (other
    // threads insert too); 0 when nothing was stored.
    qint64 Insert(const QString &sql, const QVariantList &params = {});

    static void LogFailedSql(const QString &sql);

private:
    void CloseLocked();
    bool LayDownNewFileLocked();
    TDbProblem Inspect();
    void UpgradeSchema();
    bool CreateHistoryTextIndex(bool replacesEarlier);
    bool FillHistoryTextIndex(int rows);
    bool MergeHistoryTextIndex(int pages, bool *merged);
    bool RetireEarlierTextIndex(int rows);
    bool Exists(const char *name);
    bool ReadInteger(const QString &sql, const QVariantList &params, qint64 *value);
    bool Failed(const QString &logText);
    bool RunWrite(const QString &sql, const QVariantList &params, qint64 *rowId);
    bool RunScript(const QList<TSqlStatement> &statements, const QString &logText);
    bool InTransaction(const std::function<bool()> &body);
    bool RunPlain(const char *sql);
    bool RunStatement(const QString &sql, const QVariantList &params);

    mutable std::mutex m_lock;
    sqlite3 *m_conn = nullptr;
    QString m_path;
    TDbProblem m_problem = TDbProblem::Missing;
    THistoryTextIndex m_historyTextIndex = THistoryTextIndex::None;
    int m_lastError = 0; // SQLite's result of the last failed step, under the lock
};
