#include "browser/store/db.h"

#include "common/qrn_function.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The shipped data file's tables, indexes and rows (schema.sql).
extern const char DataFileSchema[];

namespace
{

// Existing data files hold code page 936 text although they declare UTF-8. GB18030 writes every
// character of 936 with 936's bytes and every other character instead of losing it; only 936's
// euro sign, its lone byte 0x80, is no GB18030 byte and is written by hand (reading maps it back).
constexpr ushort Euro = 0x20AC;
constexpr char EuroByte = '\x80';

QByteArray ToStored(const QString &text)
{
    if (!text.contains(QChar(Euro)))
        return ToGb18030(text);
    QByteArray bytes;
    const QStringList parts = text.split(QChar(Euro));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes += EuroByte;
        bytes += ToGb18030(parts.at(i));
    }
    return bytes;
}

QString FromStored(const void *data, int size)
{
    return FromGb18030(QByteArray::fromRawData(static_cast<const char *>(data), size));
}

// stored_text_contains(text, part): whether a stored text holds part, ASCII letters in any case
// (as LIKE compares). The stored bytes are code page 936, which LIKE and instr() read as broken
// UTF-8, so the texts are compared as the program reads them.
void StoredTextContains(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto folded = [](sqlite3_value *value) {
        QString text = FromStored(sqlite3_value_blob(value), sqlite3_value_bytes(value));
        for (QChar &c : text) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return text;
    };
    sqlite3_result_int(context, folded(values[0]).contains(folded(values[1])) ? 1 : 0);
}

struct TStatementDeleter {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;

bool Bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Float:
    case QMetaType::Double: return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        const QByteArray text = ToStored(value.toString());
        return sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

// Prepares the first statement of sql and binds params; null on any failure, including
// a text without a statement or a placeholder count that does not match.
TStatement Prepare(sqlite3 *conn, const QString &sql, const QVariantList &params)
{
    const QByteArray text = ToStored(sql);
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(conn, text.constData(), text.size(), &raw, nullptr);
    TStatement stmt(raw);
    if (rc != SQLITE_OK || !stmt || sqlite3_bind_parameter_count(raw) != params.size())
        return nullptr;
    for (int i = 0; i < params.size(); ++i) {
        if (!Bind(raw, i + 1, params.at(i)))
            return nullptr;
    }
    return stmt;
}

enum class TColumnKind { Integer, Float, Blob, Text, ByValue };

TColumnKind KindOfDeclaredType(const char *declared)
{
    if (!declared)
        return TColumnKind::ByValue;
    const auto is = [declared](const char *name) { return std::strcmp(declared, name) == 0; };
    if (is("INTEGER") || is("BOOLEAN"))
        return TColumnKind::Integer;
    if (is("NUMERIC") || is("FLOAT") || is("DOUBLE") || is("REAL"))
        return TColumnKind::Float;
    if (is("BLOB"))
        return TColumnKind::Blob;
    return TColumnKind::Text;
}

TColumnKind KindOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return TColumnKind::Integer;
    case SQLITE_FLOAT: return TColumnKind::Float;
    case SQLITE_BLOB: return TColumnKind::Blob;
    default: return TColumnKind::Text;
    }
}

QVariant ReadValue(sqlite3_stmt *stmt, int column, TColumnKind kind)
{
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (kind == TColumnKind::ByValue ? KindOfStorage(storage) : kind) {
    case TColumnKind::Integer: return qint64(sqlite3_column_int64(stmt, column));
    case TColumnKind::Float: return sqlite3_column_double(stmt, column);
    case TColumnKind::Blob: {
        const void *bytes = sqlite3_column_blob(stmt, column);
        return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(stmt, column));
    }
    default: {
        const unsigned char *text = sqlite3_column_text(stmt, column);
        return FromStored(text, sqlite3_column_bytes(stmt, column));
    }
    }
}

// Trims blanks and control characters at both ends.
QString TrimLine(const QString &line)
{
    int begin = 0;
    int end = line.size();
    while (begin < end && line.at(begin) <= QLatin1Char(' '))
        ++begin;
    while (end > begin && line.at(end - 1) <= QLatin1Char(' '))
        --end;
    return line.mid(begin, end - begin);
}

const char *const BrowserTables[] = {"sb_fav",     "sb_config",   "sb_page_log",
                                     "sb_history", "sb_download", "sb_domain_kernel"};

// What a failed step or statement says about the file, rather than about the statement.
TDbProblem ProblemOfResult(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TDbProblem::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return TDbProblem::Damaged;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM: return TDbProblem::ReadOnly;
    default: return TDbProblem::None;
    }
}

quint32 BigEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes.at(offset + i));
    return value;
}

// A file shorter than its header says was cut off (SQLite itself would read the missing pages
// as empty and only fail much later, on some query).
bool IsTruncated(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3", 16)))
        return true;
    const quint32 pageSize = BigEndian(header, 16, 2) == 1 ? 65536 : BigEndian(header, 16, 2);
    const quint32 pages = BigEndian(header, 28, 4);
    const bool pagesValid = BigEndian(header, 24, 4) == BigEndian(header, 92, 4);
    return pagesValid && qint64(pages) * pageSize > file.size();
}

} // namespace

TSQLiteTable::TSQLiteTable(QStringList columns, QVector<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int TSQLiteTable::Count() const
{
    return m_rows.size();
}

bool TSQLiteTable::Eof() const
{
    return m_row >= m_rows.size();
}

bool TSQLiteTable::Next()
{
    if (!Eof())
        ++m_row;
    return !Eof();
}

int TSQLiteTable::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TSQLiteTable::Field(int index) const
{
    if (Eof() || index < 0 || index >= m_columns.size())
        return QVariant();
    return m_rows.at(m_row).at(index);
}

QString TSQLiteTable::FieldAsString(const QString &name) const
{
    return FieldAsString(FieldIndex(name));
}

QString TSQLiteTable::FieldAsString(int index) const
{
    const QVariant value = Field(index);
    switch (value.userType()) {
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return FromStored(bytes.constData(), bytes.size());
    }
    default: return value.toString();
    }
}

qint64 TSQLiteTable::FieldAsInteger(const QString &name) const
{
    return FieldAsInteger(FieldIndex(name));
}

qint64 TSQLiteTable::FieldAsInteger(int index) const
{
    const QVariant value = Field(index);
    switch (value.userType()) {
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return qint64(std::trunc(value.toDouble()));
    case QMetaType::QString: return value.toString().trimmed().toLongLong();
    default: return 0;
    }
}

TDb::~TDb()
{
    Close();
}

bool TDb::Open(const QString &path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLocked();
    m_path = path;
    const QFileInfo file(path);
    // Only an existing file is opened; without it the browser runs without persistence.
    m_problem = file.exists() && !file.isFile() ? TDbProblem::NotAFile : TDbProblem::Missing;
    if (!file.isFile())
        return false;
    // It holds the user's history. Before SQLite opens it: the journals it makes take its rights.
    KeepToOwner(path);
    sqlite3 *conn = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        m_problem = TDbProblem::Damaged;
        return false;
    }
    m_conn = conn;
    sqlite3_busy_timeout(m_conn, BusyTimeoutMs);
    sqlite3_create_function(m_conn, "stored_text_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            &StoredTextContains, nullptr, nullptr);
    m_problem = Inspect();
    if (m_problem != TDbProblem::None) {
        CloseLocked();
        return false;
    }
    UpgradeSchema();
    return true;
}

TDbProblem TDb::Problem() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_problem;
}

THistoryTextIndex TDb::HistoryTextIndex() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_conn ? m_historyTextIndex : THistoryTextIndex::None;
}

// Checks that the open file is an intact, writable data file of this browser.
TDbProblem TDb::Inspect()
{
    if (IsTruncated(m_path))
        return TDbProblem::Damaged;
    const TStatement tables =
        Prepare(m_conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {});
    if (!tables)
        return ProblemOfResult(sqlite3_errcode(m_conn)) == TDbProblem::Busy ? TDbProblem::Busy
                                                                            : TDbProblem::Damaged;
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables.get(), 0))));
    if (rc != SQLITE_DONE)
        return ProblemOfResult(rc) == TDbProblem::Busy ? TDbProblem::Busy : TDbProblem::Damaged;
    for (const char *table : BrowserTables) {
        if (!names.contains(QLatin1String(table)))
            return TDbProblem::Foreign;
    }
    const QFileInfo file(m_path);
    if (sqlite3_db_readonly(m_conn, "main") == 1 || !file.isWritable() ||
        !QFileInfo(file.absolutePath()).isWritable())
        return TDbProblem::ReadOnly;
    return TDbProblem::None;
}

// Tables and columns of later builds, added to files laid down before them; the shipped
// template stays as it is. Nothing here reads the whole history, so that a file of a million
// rows opens as fast as a new one.
void TDb::UpgradeSchema()
{
    // Which browser process (by its profile slot) left each logged page; earlier rows belong to the first.
    const TStatement slotColumn = Prepare(
        m_conn, QStringLiteral("SELECT 1 FROM pragma_table_info('sb_page_log') WHERE name = 'slot'"), {});
    if (slotColumn && sqlite3_step(slotColumn.get()) != SQLITE_ROW)
        RunPlain("ALTER TABLE sb_page_log ADD COLUMN slot INTEGER NOT NULL DEFAULT 1");
    // What a resumed download must match; kept beside the tasks so a pause or a restart keeps it.
    RunPlain("CREATE TABLE IF NOT EXISTS sb_download_check (url TEXT PRIMARY KEY, validator TEXT NOT NULL)");
    // An index of an earlier build covers the addresses only: it is replaced by one with the titles.
    qint64 withTitles = -1;
    ReadInteger(
        QStringLiteral("SELECT sql LIKE '%site_name%' FROM sqlite_master WHERE name = 'sb_history_text'"), {},
        &withTitles);
    // Without FTS5 in the SQLite library, suggestions scan the table.
    if (withTitles != 1 &&
        !InTransaction([this, withTitles] { return CreateHistoryTextIndex(withTitles == 0); })) {
        m_historyTextIndex = THistoryTextIndex::None;
        return;
    }
    m_historyTextIndex =
        Exists("sb_history_text_fill") ? THistoryTextIndex::Building : THistoryTextIndex::Ready;
}

// Addresses and titles are indexed by their three-character pieces; rows keep their text in
// sb_history only (the index has no content of its own). A title is indexed as the hex digits
// of its stored bytes with ASCII letters lowered, which the index reads reliably. New rows enter
// by the trigger; the rows below the id in sb_history_text_fill are added later, in steps. An
// earlier index is put aside to be removed in steps as well: dropping it at once takes long.
// While rows are added, the index merges its segments only when told to (automerge 0), in
// steps of their own: its own merges would rewrite whole levels in one write. The settings are
// kept in the file, so a build left half done goes on the same way.
bool TDb::CreateHistoryTextIndex(bool replacesEarlier)
{
    qint64 newest = 0;
    return RunPlain("DROP TRIGGER IF EXISTS sb_history_text_insert") &&
           (!replacesEarlier || RunPlain("ALTER TABLE sb_history_text RENAME TO sb_history_text_old")) &&
           RunPlain("CREATE VIRTUAL TABLE sb_history_text USING fts5(site_url, site_name, content='', "
                    "tokenize='trigram')") &&
           RunPlain("CREATE TRIGGER sb_history_text_insert AFTER INSERT ON sb_history BEGIN "
                    "INSERT INTO sb_history_text (rowid, site_url, site_name) "
                    "VALUES (new.id, new.site_url, hex(lower(new.site_name))); END") &&
           RunPlain("DROP TABLE IF EXISTS sb_history_text_fill") &&
           ReadInteger(QStringLiteral("SELECT MAX(id) FROM sb_history"), {}, &newest) &&
           (newest == 0 ||
            (RunPlain("CREATE TABLE sb_history_text_fill (below INTEGER NOT NULL)") &&
             RunStatement(QStringLiteral("INSERT INTO sb_history_text_fill VALUES (?)"), {newest + 1}) &&
             RunPlain("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('automerge', 0)") &&
             RunPlain("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('crisismerge', 64)")));
}

qint64 TDb::HistoryTextIndexedFrom()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_conn || m_historyTextIndex == THistoryTextIndex::None)
        return -1;
    qint64 below = 0;
    if (m_historyTextIndex == THistoryTextIndex::Building &&
        !ReadInteger(QStringLiteral("SELECT below FROM sb_history_text_fill"), {}, &below))
        return -1;
    return below;
}

TIndexStep TDb::BuildHistoryTextIndex(const std::function<int(TIndexStep)> &amount, double *heldMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    QElapsedTimer held;
    held.start();
    const auto measured = qScopeGuard([&] {
        if (heldMs)
            *heldMs = held.nsecsElapsed() / 1e6;
    });
    if (!m_conn || m_historyTextIndex == THistoryTextIndex::None)
        return TIndexStep::Done;
    // Read from the file each time: another process on the same file may have gone further.
    TIndexStep step = TIndexStep::Done;
    const bool done = InTransaction([&] {
        qint64 automerge = -1;
        if (!ReadInteger(QStringLiteral("SELECT v FROM sb_history_text_config WHERE k = 'automerge'"), {},
                         &automerge))
            return false;
        const bool mergingInSteps = automerge == 0;
        bool merged = false;
        if (mergingInSteps) {
            if (!MergeHistoryTextIndex(std::max(1, amount(TIndexStep::Merged)), &merged))
                return false;
            if (merged) {
                step = TIndexStep::Merged;
                return true;
            }
        }
        if (Exists("sb_history_text_fill")) {
            step = TIndexStep::Filled;
            return FillHistoryTextIndex(std::max(1, amount(step)));
        }
        if (Exists("sb_history_text_old")) {
            step = TIndexStep::Retired;
            return RetireEarlierTextIndex(std::max(1, amount(step)));
        }
        // Every row is in and nothing is left to merge: the index's own settings again.
        return !mergingInSteps ||
               (RunPlain("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('automerge', 4)") &&
                RunPlain("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('crisismerge', 16)"));
    });
    if (!done)
        return TIndexStep::Failed;
    m_historyTextIndex =
        Exists("sb_history_text_fill") ? THistoryTextIndex::Building : THistoryTextIndex::Ready;
    return step;
}

// Merges about `pages` pages of the index's segments, where a level has enough of them to be
// worth it. Whether anything was merged shows in the count of changed rows, which grows by at
// least two then.
bool TDb::MergeHistoryTextIndex(int pages, bool *merged)
{
    const int before = sqlite3_total_changes(m_conn);
    if (!RunStatement(
            QStringLiteral("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('merge', ?)"),
            {pages}))
        return false;
    *merged = sqlite3_total_changes(m_conn) - before >= 2;
    return true;
}

// Adds the `rows` newest rows that the index lacks, and keeps where it got to.
bool TDb::FillHistoryTextIndex(int rows)
{
    qint64 below = -1;
    qint64 from = 0; // stays 0 when fewer rows than that are left
    if (!ReadInteger(QStringLiteral("SELECT below FROM sb_history_text_fill"), {}, &below) || below < 0 ||
        !ReadInteger(
            QStringLiteral("SELECT id FROM sb_history WHERE id < ? ORDER BY id DESC LIMIT 1 OFFSET ?"),
            {below, rows - 1}, &from))
        return false;
    return RunStatement(QStringLiteral("INSERT INTO sb_history_text (rowid, site_url, site_name) "
                                       "SELECT id, site_url, hex(lower(site_name)) FROM sb_history "
                                       "WHERE id >= ? AND id < ?"),
                        {from, below}) &&
           (from == 0 ? RunPlain("DROP TABLE sb_history_text_fill")
                      : RunStatement(QStringLiteral("UPDATE sb_history_text_fill SET below = ?"), {from}));
}

// Empties the big tables behind the earlier index a part at a time; the drop is quick then. The
// index's own records (rowids up to 10) stay: the drop cannot open the index without them.
bool TDb::RetireEarlierTextIndex(int rows)
{
    for (const char *table : {"sb_history_text_old_data", "sb_history_text_old_docsize"}) {
        if (!Exists(table))
            continue;
        const QString name = QString::fromLatin1(table);
        if (!RunStatement(QStringLiteral(
                              "DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 WHERE rowid > 10 LIMIT ?)")
                              .arg(name),
                          {rows}))
            return false;
        if (sqlite3_changes(m_conn) > 0)
            return true;
    }
    return RunPlain("DROP TABLE sb_history_text_old");
}

bool TDb::Exists(const char *name)
{
    qint64 found = 0;
    return ReadInteger(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"),
                       {QString::fromLatin1(name)}, &found) &&
           found == 1;
}

// The first column of the first row into value, which keeps its value when there is no row or
// the column is NULL. False when the statement fails.
bool TDb::ReadInteger(const QString &sql, const QVariantList &params, qint64 *value)
{
    const TStatement stmt = Prepare(m_conn, sql, params);
    if (!stmt) {
        m_lastError = sqlite3_errcode(m_conn);
        return false;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt.get(), 0) != SQLITE_NULL)
        *value = sqlite3_column_int64(stmt.get(), 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_lastError = rc;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool TDb::StartNewFile(QString *keptAs)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        CloseLocked();
        if (m_path.isEmpty())
            return false;
        const QString aside = m_path + QLatin1Char('.') +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                              QStringLiteral(".bak");
        if (QFileInfo::exists(m_path) && !QFile::rename(m_path, aside))
            return false;
        // A journal left beside the old file belongs to it, never to the new one.
        const QString journal = m_path + QStringLiteral("-journal");
        if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + QStringLiteral("-journal")))
            return false;
        if (keptAs)
            *keptAs = aside;
        if (!LayDownNewFileLocked())
            return false;
    }
    return Open(m_path);
}

bool TDb::OpenOrCreate(const QString &path)
{
    if (Open(path))
        return true;
    if (Problem() != TDbProblem::Missing)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!LayDownNewFileLocked())
            return false;
    }
    return Open(path);
}

// A new file at m_path with the shipped tables and rows, private from its first byte; never
// over an existing one.
bool TDb::LayDownNewFileLocked()
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool isPrivate = file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.close();
    sqlite3 *conn = nullptr;
    const bool made =
        isPrivate &&
        sqlite3_open_v2(m_path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(conn, DataFileSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(conn);
    if (!made)
        QFile::remove(m_path);
    return made;
}

void TDb::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLocked();
}

void TDb::CloseLocked()
{
    sqlite3_close_v2(m_conn);
    m_conn = nullptr;
}

bool TDb::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_conn != nullptr;
}

std::unique_ptr<TSQLiteTable> TDb::Query(const QString &sql, const QVariantList &params)
{
    if (sql.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_conn)
        return nullptr;
    const TStatement stmt = Prepare(m_conn, sql, params);
    if (!stmt)
        return nullptr;

    const int columnCount = sqlite3_column_count(stmt.get());
    QStringList columns;
    QVector<TColumnKind> kinds;
    for (int i = 0; i < columnCount; ++i) {
        const char *name = sqlite3_column_name(stmt.get(), i);
        columns.append(FromStored(name, int(std::strlen(name))).toUpper());
        kinds.append(KindOfDeclaredType(sqlite3_column_decltype(stmt.get(), i)));
    }

    QVector<QVariantList> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return nullptr;
        QVariantList row;
        row.reserve(columnCount);
        for (int i = 0; i < columnCount; ++i)
            row.append(ReadValue(stmt.get(), i, kinds.at(i)));
        rows.append(row);
    }
    return std::make_unique<TSQLiteTable>(columns, rows);
}

bool TDb::Execute(const QString &sql, const QVariantList &params)
{
    return RunWrite(sql, params, nullptr);
}

qint64 TDb::Insert(const QString &sql, const QVariantList &params)
{
    qint64 id = 0;
    return RunWrite(sql, params, &id) ? id : 0;
}

// The row id is read before the lock is left: another thread's insert would replace it.
bool TDb::RunWrite(const QString &sql, const QVariantList &params, qint64 *rowId)
{
    if (sql.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_conn)
            return false;
        if (InTransaction([&] {
                if (!RunStatement(sql, params))
                    return false;
                if (rowId)
                    *rowId = sqlite3_last_insert_rowid(m_conn);
                return true;
            }))
            return true;
    }
    return Failed(sql);
}

bool TDb::ExecuteScript(const QString &script)
{
    if (script.isEmpty())
        return false;
    QList<TSqlStatement> statements;
    for (const QString &line : script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        statements.append({line, {}});
    return RunScript(statements, script);
}

bool TDb::ExecuteScript(const QList<TSqlStatement> &statements)
{
    if (statements.isEmpty())
        return false;
    QStringList lines;
    for (const TSqlStatement &statement : statements)
        lines.append(statement.Sql);
    return RunScript(statements, lines.join(QLatin1Char('\n')));
}

bool TDb::RunScript(const QList<TSqlStatement> &statements, const QString &logText)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_conn)
            return false;
        const bool done = InTransaction([&] {
            for (const TSqlStatement &statement : statements) {
                // A statement may not span lines: anything not ending with ";" is left out.
                const QString sql = TrimLine(statement.Sql);
                if (!sql.endsWith(QLatin1Char(';')))
                    continue;
                if (!RunStatement(sql, statement.Params))
                    return false;
            }
            return true;
        });
        if (done)
            return true;
    }
    return Failed(logText);
}

// Logs a failed write and tells OnWriteFailed when the file, not the statement, was the cause.
bool TDb::Failed(const QString &logText)
{
    LogFailedSql(logText);
    TDbProblem problem;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        problem = ProblemOfResult(m_lastError);
    }
    if (problem != TDbProblem::None && OnWriteFailed)
        OnWriteFailed(problem);
    return false;
}

void TDb::LogFailedSql(const QString &sql)
{
    qWarning("%s", qUtf8Printable(sql));
}

// The caller holds the lock, so transactions never nest. The write lock is taken at the start,
// so a busy file is waited for (up to the busy time-out) instead of failing half-way.
bool TDb::InTransaction(const std::function<bool()> &body)
{
    m_lastError = SQLITE_OK;
    if (RunPlain("BEGIN IMMEDIATE TRANSACTION") && body() && RunPlain("COMMIT"))
        return true;
    sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool TDb::RunPlain(const char *sql)
{
    const int rc = sqlite3_exec(m_conn, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        m_lastError = rc;
    return rc == SQLITE_OK;
}

bool TDb::RunStatement(const QString &sql, const QVariantList &params)
{
    const TStatement stmt = Prepare(m_conn, sql, params);
    if (!stmt) {
        m_lastError = sqlite3_errcode(m_conn);
        return false;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE)
        m_lastError = rc;
    return rc == SQLITE_DONE;
}
