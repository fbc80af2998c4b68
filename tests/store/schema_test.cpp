// The data-file template read through a plain SQLite connection: file format, tables,
// declared types, indexes and shipped rows.
#include "tests/store/raw_sqlite.h"
#include "tests/support/test_env.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>

// QtTest runs each private slot as a test function, initTestCase first, and all of them share one
// connection to a fresh data file.
class SchemaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fileProperty_data();
    void fileProperty();
    void tablesAreExactlyTheShippedOnes();
    void columns_data();
    void columns();
    void indexesAreExactlyTheShippedOnes();
    void configRow_data();
    void configRow();
    void configHasFourteenRows();
    void kernelRowsHoldHostTexts();
    void emptyTables_data();
    void emptyTables();
    void sequenceCountersAreNotZero_data();
    void sequenceCountersAreNotZero();

private:
    TestEnv m_env;
    // Held by pointer so the connection is created only after initTestCase has found the
    // environment valid.
    std::unique_ptr<RawSqlite> m_db;
};

void SchemaTest::initTestCase()
{
    // A failed check in initTestCase skips every test, so none of them reads through an unopened
    // connection.
    QVERIFY(m_env.isValid());
    m_db = std::make_unique<RawSqlite>(m_env.freshDataFile());
    QVERIFY(m_db->isOpen());
}

void SchemaTest::fileProperty_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("page size") << QByteArray("PRAGMA page_size") << QByteArray("1024");
    QTest::newRow("encoding") << QByteArray("PRAGMA encoding") << QByteArray("UTF-8");
    QTest::newRow("no auto-vacuum") << QByteArray("PRAGMA auto_vacuum") << QByteArray("0");
    QTest::newRow("integrity") << QByteArray("PRAGMA integrity_check") << QByteArray("ok");
}

void SchemaTest::fileProperty()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, expected);
    QCOMPARE(m_db->value(query.constData()), expected);
}

void SchemaTest::tablesAreExactlyTheShippedOnes()
{
    const QList<QByteArray> expected = {"sb_config",  "sb_domain_kernel", "sb_download",    "sb_fav",
                                        "sb_history", "sb_page_log",      "sqlite_sequence"};
    // Ordered by name so the lists compare directly; sqlite_sequence is listed because some tables
    // use AUTOINCREMENT.
    QCOMPARE(m_db->column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), expected);
    // Anything besides tables and indexes, such as views or triggers, fails the test.
    QVERIFY(m_db->column("SELECT name FROM sqlite_master WHERE type NOT IN ('table', 'index')").isEmpty());
}

void SchemaTest::columns_data()
{
    // Each column as "name|declared type|not null|primary key position".
    QTest::addColumn<QByteArray>("table");
    // columns splits each entry on '|' and checks it twice: against table_info and as a
    // declaration in the CREATE text.
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<bool>("autoincrement");

    QTest::newRow("sb_fav") << QByteArray("sb_fav")
                            << QList<QByteArray>{"id|integer|0|1", "fav_name|varchar(50)|1|0",
                                                 "fav_url|varchar(255)|1|0", "ranking|int|1|0"}
                            << true;
    QTest::newRow("sb_config") << QByteArray("sb_config")
                               << QList<QByteArray>{"cfg_key|int|1|1", "cfg_value|varchar(255)|1|0"} << false;
    QTest::newRow("sb_page_log") << QByteArray("sb_page_log")
                                 << QList<QByteArray>{"id|integer|0|1", "url|varchar(500)|1|0"} << true;
    // Spellings with a space, such as 'varchar (255)', must appear exactly so in the CREATE text,
    // because the type is matched literally below.
    QTest::newRow("sb_history") << QByteArray("sb_history")
                                << QList<QByteArray>{"id|INTEGER|0|1", "site_name|varchar (255)|1|0",
                                                     "site_url|varchar (255)|1|0", "create_time|INTEGER|1|0",
                                                     "isclose|INTEGER|1|0"}
                                << true;
    QTest::newRow("sb_download") << QByteArray("sb_download")
                                 << QList<QByteArray>{"id|INTEGER|0|1",         "file_name|varchar (255)|1|0",
                                                      "url|varchar (1000)|1|0", "position|INTEGER|1|0",
                                                      "total_size|INTEGER|1|0", "finished|INTEGER|1|0",
                                                      "create_time|INTEGER|1|0"}
                                 << true;
    // The primary key is a text column rather than the row id, so it also gets an automatic unique
    // index.
    QTest::newRow("sb_domain_kernel")
        << QByteArray("sb_domain_kernel")
        << QList<QByteArray>{"domain|VARCHAR( 255 )|1|1", "kernel|INTEGER|1|0"} << false;
}

void SchemaTest::columns()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(bool, autoincrement);

    // SQLite reports standard type names in upper case, so the spelling is checked in the CREATE text.
    QList<QByteArray> expectedInfo;
    for (const QByteArray &column : expected) {
        QList<QByteArray> parts = column.split('|');
        // Only the type is upper-cased, e.g. 'varchar(50)' becomes 'VARCHAR(50)', to match
        // upper(type) in the query.
        parts[1] = parts[1].toUpper();
        expectedInfo << parts.join('|');
    }
    // notnull is quoted as an identifier; pk is the column's 1-based position in the primary key,
    // or 0 for the other columns.
    QCOMPARE(m_db->column("SELECT name || '|' || upper(type) || '|' || \"notnull\" || '|' || pk "
                          "FROM pragma_table_info(?) ORDER BY cid",
                          {table}),
             expectedInfo);

    const QString sql =
        QString::fromUtf8(m_db->value("SELECT sql FROM sqlite_master WHERE name = ?", {table}));
    for (const QByteArray &column : expected) {
        const QList<QByteArray> parts = column.split('|');
        // Matches the column name as a word, then whitespace, then the escaped type spelling
        // followed by whitespace, a comma or a closing parenthesis. For example 'fav_url
        // varchar(255) NOT' matches, but 'fav_url varchar(2550)' does not.
        const QRegularExpression declaration(
            QStringLiteral("\\b%1\\s+%2[\\s,)]")
                .arg(QString::fromUtf8(parts[0]), QRegularExpression::escape(QString::fromUtf8(parts[1]))));
        // The failing entry is printed as the message.
        QVERIFY2(sql.contains(declaration), column.constData());
    }
    // The search ignores case and covers the whole CREATE text.
    QCOMPARE(sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive), autoincrement);
}

void SchemaTest::indexesAreExactlyTheShippedOnes()
{
    // "table|index|unique|columns", including the automatic ones of the two keys that are not row ids.
    QList<QByteArray> expected = {
        "sb_config|sqlite_autoindex_sb_config_1|1|cfg_key",
        "sb_domain_kernel|idx_sb_domain_kernel|0|domain",
        "sb_domain_kernel|sqlite_autoindex_sb_domain_kernel_1|1|domain",
        "sb_download|Index_3|0|create_time",
        "sb_download|Index_4|0|url",
        "sb_download|Index_5|0|finished",
        "sb_fav|Index_1|0|ranking",
        "sb_history|Index_2|0|create_time,isclose",
    };
    // Pairs each table with its index list; the inner subquery joins the index columns in seqno
    // order, giving for example 'create_time,isclose'.
    QList<QByteArray> actual = m_db->column(
        "SELECT m.name || '|' || il.name || '|' || il.\"unique\" || '|' || "
        "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) "
        "FROM sqlite_master AS m, pragma_index_list(m.name) AS il WHERE m.type = 'table'");
    // The query has no ORDER BY, so both lists are sorted and only the set of indexes is compared.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QCOMPARE(actual, expected);
}

void SchemaTest::configRow_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // Pairs of key and expected stored text; the typeof check in configRow also requires empty
    // values to be stored as text.
    const char *const defaults[][2] = {
        {"1", "0"},  {"2", "1"},  {"3", ""},
        {"4", "0"},  {"5", "1"},  {"6", "32856"},
        {"7", "0"},  {"8", ""},   {"9", "1"},
        {"10", "1"}, {"11", "0"}, {"12", ""},
        {"13", "1"}, {"14", "1"},
    };
    // Each row is named by its key, so a failure is reported as, e.g., '6'.
    for (const auto &row : defaults)
        QTest::newRow(row[0]) << QByteArray(row[0]) << QByteArray(row[1]);
}

void SchemaTest::configRow()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const QList<QList<QByteArray>> rows = m_db->rows(
        "SELECT cfg_value, typeof(cfg_key), typeof(cfg_value) FROM sb_config WHERE cfg_key = ?", {key});
    // Guards the at(0) calls below and fails when the key is missing.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0), value);
    // typeof confirms the storage classes: an integer key and a text value, even for
    // numeric-looking values such as 32856.
    QCOMPARE(rows.at(0).at(1), QByteArray("integer"));
    QCOMPARE(rows.at(0).at(2), QByteArray("text"));
}

void SchemaTest::configHasFourteenRows()
{
    // With 14 rows, a primary key, and a minimum of 1 and a maximum of 14, the keys must be
    // exactly 1 through 14.
    QCOMPARE(m_db->value("SELECT count(*) || '|' || min(cfg_key) || '|' || max(cfg_key) FROM sb_config"),
             QByteArray("14|1|14"));
}

void SchemaTest::kernelRowsHoldHostTexts()
{
    // The table keeps the host text; its MD5 key is derived when the table is loaded.
    const QList<QByteArray> expected = {"tencent:|1|integer", "wpa.qq.com|1|integer"};
    // typeof(kernel) requires an integer rather than the text '1', which the concatenation alone
    // would not tell apart.
    QCOMPARE(m_db->column("SELECT domain || '|' || kernel || '|' || typeof(kernel) FROM sb_domain_kernel "
                          "ORDER BY domain"),
             expected);
}

void SchemaTest::emptyTables_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("sb_fav") << QByteArray("SELECT count(*) FROM sb_fav");
    QTest::newRow("sb_page_log") << QByteArray("SELECT count(*) FROM sb_page_log");
    QTest::newRow("sb_history") << QByteArray("SELECT count(*) FROM sb_history");
    QTest::newRow("sb_download") << QByteArray("SELECT count(*) FROM sb_download");
}

void SchemaTest::emptyTables()
{
    QFETCH(QByteArray, query);
    // count(*) comes back as decimal text, so an empty table reads '0'.
    QCOMPARE(m_db->value(query.constData()), QByteArray("0"));
}

void SchemaTest::sequenceCountersAreNotZero_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("sb_fav") << QByteArray("sb_fav");
    QTest::newRow("sb_page_log") << QByteArray("sb_page_log");
}

void SchemaTest::sequenceCountersAreNotZero()
{
    QFETCH(QByteArray, table);
    const QList<QByteArray> counters =
        m_db->column("SELECT seq FROM sqlite_sequence WHERE name = ?", {table});
    QCOMPARE(counters.size(), 1);
    // toLongLong gives 0 for non-numeric text, which also fails the check.
    QVERIFY(counters.at(0).toLongLong() > 0);
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SchemaTest)
#include "schema_test.moc"
