#include "browser/store/db.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtGlobal>

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace
{

// Existing data files hold code page 936 text although they declare UTF-8.
QTextCodec *Gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

QByteArray ToGbk(const QString &text)
{
    return Gbk()->fromUnicode(text);
}

QString FromGbk(const void *bytes, int size)
{
    return Gbk()->toUnicode(static_cast<const char *>(bytes), size);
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
        const QByteArray text = ToGbk(value.toString());
        return sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

// Prepares the first statement of sql and binds params; null on any failure, including
// a text without a statement or a placeholder count that does not match.
TStatement Prepare(sqlite3 *conn, const QString &sql, const QVariantList &params)
{
    const QByteArray text = ToGbk(sql);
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
        return FromGbk(text, sqlite3_column_bytes(stmt, column));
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
        return FromGbk(bytes.constData(), bytes.size());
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
    // Only an existing file is opened; without it the browser runs without persistence.
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *conn = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        return false;
    }
    m_conn = conn;
    return true;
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
        columns.append(FromGbk(name, int(std::strlen(name))).toUpper());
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
    if (sql.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_conn)
            return false;
        if (InTransaction([&] { return RunStatement(sql, params); }))
            return true;
    }
    LogFailedSql(sql);
    return false;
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
    LogFailedSql(logText);
    return false;
}

qint64 TDb::LastInsertId()
{
    const auto table = Query(QStringLiteral("SELECT last_insert_rowid() AS id"));
    return table ? table->FieldAsInteger(QStringLiteral("id")) : 0;
}

void TDb::LogFailedSql(const QString &sql)
{
    qWarning("%s", qUtf8Printable(sql));
}

// The caller holds the lock, so transactions never nest.
bool TDb::InTransaction(const std::function<bool()> &body)
{
    if (RunPlain("BEGIN TRANSACTION") && body() && RunPlain("COMMIT"))
        return true;
    RunPlain("ROLLBACK");
    return false;
}

bool TDb::RunPlain(const char *sql)
{
    return sqlite3_exec(m_conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TDb::RunStatement(const QString &sql, const QVariantList &params)
{
    const TStatement stmt = Prepare(m_conn, sql, params);
    return stmt && sqlite3_step(stmt.get()) == SQLITE_DONE;
}
