// TDb on fresh copies of the data-file template.
#include "browser/store/db.h"
#include "tests/store/raw_sqlite.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{

// Whether a thread of this process is asleep in a timed wait (SQLite's busy handler sleeps
// between its tries).
bool IsSleeping(pid_t thread)
{
    // The kernel's per-thread syscall file starts with the number of the system call the thread is
    // blocked in. When the thread is running, the first word is not a number, so ok stays false,
    // and an unreadable file also gives false.
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const long call = file.readAll().split(' ').value(0).toLong(&ok);
    // Either sleeping call counts as a timed wait.
    return ok && (call == SYS_clock_nanosleep || call == SYS_nanosleep);
}

// Collects every message while alive, so a test can show that nothing was logged.
class MessageCapture
{
public:
    // Installs its handler on construction and keeps the previous one, which the destructor puts
    // back. Messages go into one static list, cleared by each new capture, and are not passed on
    // to the previous handler.
    MessageCapture() : m_previous(qInstallMessageHandler(&MessageCapture::handle)) { s_messages.clear(); }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_messages << message;
    }
    // Static, because a QtMessageHandler is a plain function with no object to write into.
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// Takes three bound values: name, URL and ranking. The values never become part of the SQL text.
const QString InsertFav = QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES (?, ?, ?)");

} // namespace

// Registered so that QTest data columns can carry the enum.
Q_DECLARE_METATYPE(TDbProblem)

class DbTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileCreatesNothing();
    void directoryIsNotADataFile();
    void missingFileIsMadeFromTheTemplate_data();
    void missingFileIsMadeFromTheTemplate();
    void dataFileIsMadePrivate_data();
    void dataFileIsMadePrivate();
    void closeEndsAccessUntilReopened();
    void fieldConversion_data();
    void fieldConversion();
    void fieldIndexIgnoresCase();
    void rowWalk();
    void failedQueryIsNull_data();
    void failedQueryIsNull();
    void failedExecuteRollsBackAndLogs();
    void executeScript_data();
    void executeScript();
    void statementScriptCommitsWithBoundValues();
    void statementScriptRollsBackWholly();
    void quoteInValueIsStoredAndMatched_data();
    void quoteInValueIsStoredAndMatched();
    void textIsStoredAsGb18030_data();
    void textIsStoredAsGb18030();
    void sqlTextIsGbk();
    void existingGbkBytesAreDecoded();
    void unusableFileIsRefusedUntouched_data();
    void unusableFileIsRefusedUntouched();
    void readOnlyFileIsRefused();
    void busyFileIsWaitedFor();
    void refusedWriteIsReported();
    void openAddsHistoryIndexes();
    void insertGivesIdContinuingShippedCounter();
    void concurrentQueriesAndWrites();

private:
    // Every row of every table, as stored.
    QList<QList<QByteArray>> snapshot();
    QStringList favNames();

    TestEnv m_env;
    QString m_path;
    std::unique_ptr<TDb> m_db;
};

// Each test starts with a new copy of the template file, already opened.
void DbTest::init()
{
    QVERIFY(m_env.isValid());
    m_path = m_env.freshDataFile();
    m_db = std::make_unique<TDb>();
    QVERIFY(m_db->Open(m_path));
    QVERIFY(m_db->IsOpen());
}

void DbTest::cleanup()
{
    m_db.reset();
}

// Reads through a separate raw connection, so it shows what was committed to the file. Tests
// compare it before and after a failure to show that nothing changed.
QList<QList<QByteArray>> DbTest::snapshot()
{
    RawSqlite raw(m_path);
    QList<QList<QByteArray>> all;
    // sqlite_sequence is included, so a rolled-back insert that had moved an id counter would also
    // show.
    for (const char *sql : {"SELECT * FROM sb_fav", "SELECT * FROM sb_config", "SELECT * FROM sb_page_log",
                            "SELECT * FROM sb_history", "SELECT * FROM sb_download",
                            "SELECT * FROM sb_domain_kernel", "SELECT * FROM sqlite_sequence"})
        all += raw.rows(sql);
    return all;
}

QStringList DbTest::favNames()
{
    QStringList names;
    const auto table = m_db->Query(QStringLiteral("SELECT fav_name FROM sb_fav ORDER BY id"));
    // Query returns null on failure. `table &&` turns that into an empty list instead of a crash.
    for (; table && !table->Eof(); table->Next())
        names << table->FieldAsString(QStringLiteral("fav_name"));
    return names;
}

void DbTest::missingFileCreatesNothing()
{
    const QString folder = m_env.root() + QStringLiteral("empty/");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("data.dat");

    MessageCapture capture;
    TDb db;
    // Open fails on a missing file. Every later call fails too, and Insert returns id 0.
    QVERIFY(!db.Open(path));
    QVERIFY(!db.IsOpen());
    QVERIFY(!db.Query(QStringLiteral("SELECT * FROM sb_config")));
    QVERIFY(!db.Execute(InsertFav, {QStringLiteral("a"), QStringLiteral("http://a/"), 1}));
    QVERIFY(!db.ExecuteScript(QStringLiteral("DELETE FROM sb_fav;\n")));
    QVERIFY(!db.ExecuteScript(QList<TSqlStatement>{{QStringLiteral("DELETE FROM sb_fav;"), {}}}));
    QCOMPARE(db.Insert(InsertFav, {QStringLiteral("a"), QStringLiteral("http://a/"), 1}), qint64(0));

    // The listing includes hidden entries, so no data file, journal or other side file was left
    // behind.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Calls on a TDb that never opened log nothing.
    QCOMPARE(capture.messages(), QStringList());
}

void DbTest::directoryIsNotADataFile()
{
    TDb db;
    // A path that names a folder does not open.
    QVERIFY(!db.Open(m_env.root()));
    QVERIFY(!db.Query(QStringLiteral("SELECT 1")));
}

// At start-up a missing file is laid down as setup would; what stands in the way is left alone.
void DbTest::missingFileIsMadeFromTheTemplate_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<bool>("made");
    QTest::addColumn<TDbProblem>("problem");
    QTest::newRow("nothing there") << "" << true << TDbProblem::None;
    QTest::newRow("a folder in its place") << "folder" << false << TDbProblem::NotAFile;
    QTest::newRow("no folder to hold it") << "no folder" << false << TDbProblem::Missing;
}

void DbTest::missingFileIsMadeFromTheTemplate()
{
    QFETCH(QString, inTheWay);
    QFETCH(bool, made);
    QFETCH(TDbProblem, problem);
    // Each data row gets its own folder, named after its data tag.
    const QString folder = m_env.root() + QStringLiteral("make-%1/").arg(QTest::currentDataTag());
    if (inTheWay != QLatin1String("no folder"))
        QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("data.dat");
    if (inTheWay == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path + QStringLiteral("/kept")));

    TDb db;
    // OpenOrCreate makes the file only when nothing is at the path and its folder exists.
    QCOMPARE(db.OpenOrCreate(path), made);
    QCOMPARE(db.IsOpen(), made);
    QCOMPARE(db.Problem(), problem);
    if (!made) {
        QVERIFY(!QFileInfo(path).isFile());
        // A folder in the way is left as it was, down to its contents.
        QCOMPARE(QFileInfo(path + QStringLiteral("/kept")).isDir(), inTheWay == QLatin1String("folder"));
        return;
    }
    const auto settings = db.Query(QStringLiteral("SELECT cfg_value FROM sb_config WHERE cfg_key = 6"));
    QVERIFY(settings);
    // The new file carries the template's settings.
    QCOMPARE(settings->FieldAsString(0), QStringLiteral("32856"));
    QVERIFY(db.Execute(InsertFav, {QStringLiteral("a"), QStringLiteral("http://a/"), 1}));
    // The User permission bits, which Qt reports beside the Owner bits for the current user, are
    // masked out. What is left must be owner read and write only.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // An existing file is opened, never laid down again.
    db.Close();
    TDb again;
    QVERIFY(again.OpenOrCreate(path));
    const auto favs = again.Query(QStringLiteral("SELECT COUNT(*) FROM sb_fav"));
    QVERIFY(favs);
    QCOMPARE(favs->FieldAsInteger(0), qint64(1));
}

// Opening takes every right of group and others away, and gives the owner none it lacked.
void DbTest::dataFileIsMadePrivate_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("readable by all") << 0644 << 0600;
    QTest::newRow("writable by all") << 0666 << 0600;
    QTest::newRow("already private") << 0600 << 0600;
    // 0444 becomes 0400: group and others lose read, and the owner gains no write.
    QTest::newRow("read-only for all") << 0444 << 0400;
}

void DbTest::dataFileIsMadePrivate()
{
    QFETCH(int, before);
    QFETCH(int, after);
    m_db->Close();
    QVERIFY(::chmod(QFile::encodeName(m_path).constData(), mode_t(before)) == 0);
    TDb db;
    // The result is not checked, because a read-only file may fail to open. Its mode must still
    // have been narrowed.
    db.Open(m_path);
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(m_path).constData(), &info) == 0);
    // & 0777 drops the file-type bits from st_mode.
    QCOMPARE(int(info.st_mode & 0777), after);
}

void DbTest::closeEndsAccessUntilReopened()
{
    QVERIFY(m_db->Execute(InsertFav, {QStringLiteral("kept"), QStringLiteral("http://k/"), 1}));
    m_db->Close();
    QVERIFY(!m_db->IsOpen());
    // After Close, Query and Execute fail; they do not reopen the file.
    QVERIFY(!m_db->Query(QStringLiteral("SELECT 1")));
    QVERIFY(!m_db->Execute(QStringLiteral("DELETE FROM sb_fav")));

    QVERIFY(m_db->Open(m_path));
    // The row written before Close is still in the file.
    QCOMPARE(favNames(), QStringList{QStringLiteral("kept")});
}

void DbTest::fieldConversion_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");

    // NULL reads as empty text and as 0.
    QTest::newRow("null") << QString() << "SELECT NULL AS v"
                          << "" << qint64(0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The value survives only if it is
    // read as a 64-bit integer.
    QTest::newRow("integer") << QString() << "SELECT -9007199254740993 AS v"
                             << "-9007199254740993" << qint64(-9007199254740993LL);
    QTest::newRow("text") << QString() << "SELECT 'abc' AS v"
                          << "abc" << qint64(0);
    // Text that looks like a number converts, so "17" gives 17. Text that does not, like "abc",
    // gives 0.
    QTest::newRow("numeric text") << QString() << "SELECT '17' AS v"
                                  << "17" << qint64(17);
    // 2.75 is truncated to 2 when read as an integer.
    QTest::newRow("float") << QString() << "SELECT 2.75 AS v"
                           << "2.75" << qint64(2);
    // A blob's bytes are decoded into text the same way stored text is.
    QTest::newRow("blob") << QString() << "SELECT X'D6D0' AS v" << QString::fromUtf8("中") << qint64(0);
    QTest::newRow("declared int") << QString() << "SELECT cfg_key AS v FROM sb_config WHERE cfg_key = 6"
                                  << "6" << qint64(6);
    QTest::newRow("declared varchar") << QString() << "SELECT cfg_value AS v FROM sb_config WHERE cfg_key = 6"
                                      << "32856" << qint64(32856);
    // A column declared INTEGER is read as an integer whatever the row holds.
    QTest::newRow("declared INTEGER holding text")
        << "UPDATE sb_domain_kernel SET kernel = 'abc' WHERE domain = 'tencent:'"
        << "SELECT kernel AS v FROM sb_domain_kernel WHERE domain = 'tencent:'"
        << "0" << qint64(0);
}

void DbTest::fieldConversion()
{
    QFETCH(QString, prepare);
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(qint64, number);

    if (!prepare.isEmpty())
        QVERIFY(m_db->Execute(prepare));
    const auto table = m_db->Query(sql);
    QVERIFY(table);
    QCOMPARE(table->Count(), 1);
    // Each row is read both by name and by index, and the two reads must agree.
    QCOMPARE(table->FieldAsString(QStringLiteral("v")), text);
    QCOMPARE(table->FieldAsInteger(QStringLiteral("v")), number);
    QCOMPARE(table->FieldAsString(0), text);
    QCOMPARE(table->FieldAsInteger(0), number);
}

void DbTest::fieldIndexIgnoresCase()
{
    const auto table =
        m_db->Query(QStringLiteral("SELECT cfg_key, cfg_value AS Value FROM sb_config WHERE cfg_key = 6"));
    QVERIFY(table);
    QCOMPARE(table->FieldIndex(QStringLiteral("CFG_KEY")), 0);
    QCOMPARE(table->FieldIndex(QStringLiteral("Cfg_Key")), 0);
    QCOMPARE(table->FieldIndex(QStringLiteral("vALUE")), 1);
    // Once a column has an alias, its source name is no longer found. FieldIndex matches the
    // result's column names, ignoring case.
    QCOMPARE(table->FieldIndex(QStringLiteral("cfg_value")), -1);
    QCOMPARE(table->FieldAsString(QStringLiteral("VALUE")), QStringLiteral("32856"));
    // A missing name gives empty text and 0, not an error.
    QCOMPARE(table->FieldAsString(QStringLiteral("missing")), QString());
    QCOMPARE(table->FieldAsInteger(QStringLiteral("missing")), qint64(0));
}

void DbTest::rowWalk()
{
    const auto table =
        m_db->Query(QStringLiteral("SELECT cfg_key FROM sb_config WHERE cfg_key > ? ORDER BY cfg_key"), {11});
    QVERIFY(table);
    QCOMPARE(table->Count(), 3);
    QStringList keys;
    for (; !table->Eof(); table->Next())
        keys << table->FieldAsString(QStringLiteral("cfg_key"));
    QCOMPARE(keys, (QStringList{"12", "13", "14"}));
    // Next past the end returns false and leaves Eof set. Fields then read as empty.
    QVERIFY(!table->Next());
    QVERIFY(table->Eof());
    QCOMPARE(table->FieldAsString(QStringLiteral("cfg_key")), QString());

    // An empty result is a result, not a failure.
    const auto empty = m_db->Query(QStringLiteral("SELECT * FROM sb_fav"));
    QVERIFY(empty);
    QCOMPARE(empty->Count(), 0);
    QVERIFY(empty->Eof());
    QVERIFY(!empty->Next());
}

void DbTest::failedQueryIsNull_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::newRow("empty") << QString() << QVariantList();
    // Only whitespace and a semicolon, so there is no statement to prepare.
    QTest::newRow("no statement") << " ;" << QVariantList();
    QTest::newRow("syntax error") << "SELEC 1" << QVariantList();
    QTest::newRow("unknown table") << "SELECT * FROM sb_nothing" << QVariantList();
    // Too few bound values, and too many in the next row, both fail.
    QTest::newRow("value missing") << "SELECT * FROM sb_config WHERE cfg_key = ?" << QVariantList();
    QTest::newRow("value too many") << "SELECT 1" << QVariantList{1};
    // -9223372036854775807 - 1 is the smallest 64-bit integer, and abs of it overflows. SQLite
    // raises that error while stepping, not while preparing.
    QTest::newRow("error while stepping") << "SELECT abs(-9223372036854775807 - 1)" << QVariantList();
}

void DbTest::failedQueryIsNull()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    MessageCapture capture;
    // A failed query returns null and logs nothing, unlike a failed Execute.
    QVERIFY(!m_db->Query(sql, params));
    QCOMPARE(capture.messages(), QStringList());
}

void DbTest::failedExecuteRollsBackAndLogs()
{
    // The template already has a row for key 3, and this insert is refused.
    const QString sql = QStringLiteral("INSERT INTO sb_config (cfg_key, cfg_value) VALUES (?, ?)");
    const auto before = snapshot();
    // The statement text is logged as it is; bound values never reach the log.
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(sql));
    QVERIFY(!m_db->Execute(sql, {3, QStringLiteral("secret")}));
    // The refused insert changed nothing in any table.
    QCOMPARE(snapshot(), before);
    QVERIFY(!m_db->Execute(QString()));

    // No transaction is left open: the next statement commits and another connection sees it.
    QVERIFY(m_db->Execute(QStringLiteral("UPDATE sb_config SET cfg_value = ? WHERE cfg_key = ?"),
                          {QStringLiteral("http://next/"), 3}));
    // Read through another connection, so the update shows only if it was committed.
    QCOMPARE(RawSqlite(m_path).value("SELECT cfg_value FROM sb_config WHERE cfg_key = 3"),
             QByteArray("http://next/"));
}

void DbTest::executeScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("names");

    const QString a =
        QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES ('a', 'http://a/', 1);");
    const QString b =
        QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES ('b', 'http://b/', 2);");
    const QString c =
        QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES ('c', 'http://c/', 3);");
    const QString touchConfig =
        QStringLiteral("UPDATE sb_config SET cfg_value = 'changed' WHERE cfg_key = 3;");
    const QString duplicateKey =
        QStringLiteral("INSERT INTO sb_config (cfg_key, cfg_value) VALUES (1, '0');");

    // Lines may end in \r\n, \r or \n, and each line is run as one statement.
    QTest::newRow("every line break") << a + "\r\n" + b + "\r" + c + "\n"
                                      << true << QStringList{"a", "b", "c"};
    // Blank lines are skipped. Spaces, tabs and the \x01 bytes at a line's ends are dropped before
    // the statement runs.
    QTest::newRow("blank and padded lines") << "\n  \t" + a + " \t\r\n\r\n\x01" + b + "\x01\n   \n"
                                            << true << QStringList{"a", "b"};
    // A last line that does not end in ';' is not run, so only 'a' is added.
    QTest::newRow("last line without semicolon") << a + "\n" + b.chopped(1) << true << QStringList{"a"};
    // A script of blank lines succeeds having run nothing, while an empty script fails.
    QTest::newRow("nothing to run") << QStringLiteral("\r\n \n") << true << QStringList();
    QTest::newRow("empty") << QString() << false << QStringList();
    // The failing statement rolls back those before it, so both the favourite and the config
    // change are gone.
    QTest::newRow("failure in the middle")
        << touchConfig + "\n" + a + "\n" + duplicateKey + "\n" + b << false << QStringList();
    QTest::newRow("failure on the last line")
        << a + "\n" + touchConfig + "\n" + duplicateKey << false << QStringList();
    // Only the second half of a statement split over two lines runs, and it is not valid on its own.
    QTest::newRow("statement over two lines")
        << a + "\nINSERT INTO sb_fav (fav_name, fav_url, ranking)\nVALUES ('b', 'http://b/', 2);" << false
        << QStringList();
}

void DbTest::executeScript()
{
    QFETCH(QString, script);
    QFETCH(bool, result);
    QFETCH(QStringList, names);

    const auto before = snapshot();
    // No warning is expected for the empty script.
    if (!result && !script.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(script)); // the whole script, unchanged
    QCOMPARE(m_db->ExecuteScript(script), result);
    QCOMPARE(favNames(), names);
    // On failure every table, the id counters included, is as it was before.
    if (!result)
        QCOMPARE(snapshot(), before);
}

void DbTest::statementScriptCommitsWithBoundValues()
{
    const QString name = QStringLiteral("it's \"quoted\"");
    // Each statement binds its own values. The blank statement is skipped, and the last one,
    // lacking a ';' at its end, is not run: only one favourite results.
    const QList<TSqlStatement> script = {
        {InsertFav + ';', {name, QStringLiteral("http://q/?a='1'"), 1}},
        {QStringLiteral("  UPDATE sb_config SET cfg_value = ? WHERE cfg_key = ?;  "),
         {QStringLiteral("x'y"), 3}},
        {QStringLiteral(" "), {}},
        {InsertFav, {QStringLiteral("skipped"), QStringLiteral("http://s/"), 2}},
    };
    QVERIFY(m_db->ExecuteScript(script));
    QCOMPARE(favNames(), QStringList{name});
    RawSqlite raw(m_path);
    // Quotes inside bound values reach the file unchanged.
    QCOMPARE(raw.value("SELECT fav_url FROM sb_fav"), QByteArray("http://q/?a='1'"));
    QCOMPARE(raw.value("SELECT cfg_value FROM sb_config WHERE cfg_key = 3"), QByteArray("x'y"));
}

void DbTest::statementScriptRollsBackWholly()
{
    const QList<TSqlStatement> script = {
        {InsertFav + ';', {QStringLiteral("a"), QStringLiteral("http://a/"), 1}},
        {QStringLiteral("DELETE FROM sb_domain_kernel;"), {}},
        {InsertFav + ';', {QStringLiteral("b"), QVariant(), 2}}, // NULL into a NOT NULL column
    };
    const auto before = snapshot();
    // The expected warning joins the statements' text with line breaks and holds none of the bound
    // values.
    QTest::ignoreMessage(QtWarningMsg,
                         qUtf8Printable(InsertFav + ";\nDELETE FROM sb_domain_kernel;\n" + InsertFav + ';'));
    QVERIFY(!m_db->ExecuteScript(script));
    // The first insert and the delete are undone together with the failing insert.
    QCOMPARE(snapshot(), before);
    // An empty list of statements fails.
    QVERIFY(!m_db->ExecuteScript(QList<TSqlStatement>()));
}

void DbTest::quoteInValueIsStoredAndMatched_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << "it's";
    QTest::newRow("two quotes") << "''";
    // Values that would change a statement if pasted into its text. Bound as values, they are
    // stored and matched as plain text.
    QTest::newRow("always-true condition") << "a' OR '1'='1";
    QTest::newRow("statement breakout") << "x', 'y', 1); DROP TABLE sb_fav; --";
    QTest::newRow("double quotes") << "say \"hi\"";
}

void DbTest::quoteInValueIsStoredAndMatched()
{
    QFETCH(QString, value);
    // Another row goes in first, so a condition that matched every row would give a count of 2.
    QVERIFY(m_db->Execute(InsertFav, {QStringLiteral("other"), QStringLiteral("http://o/"), 1}));
    QVERIFY(m_db->Execute(InsertFav, {value, value, 2}));

    const auto table =
        m_db->Query(QStringLiteral("SELECT fav_name, fav_url FROM sb_fav WHERE fav_name = ?"), {value});
    QVERIFY(table);
    QCOMPARE(table->Count(), 1);
    QCOMPARE(table->FieldAsString(QStringLiteral("fav_name")), value);
    QCOMPARE(table->FieldAsString(QStringLiteral("fav_url")), value);
    // Both rows still exist, so no table was dropped.
    QCOMPARE(favNames(), (QStringList{QStringLiteral("other"), value}));
}

void DbTest::textIsStoredAsGb18030_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QByteArray>("storedHex");

    const QString chinese = QString::fromUtf8("中文标题");
    QTest::newRow("chinese") << chinese << chinese << QByteArray("d6d0cec4b1eacce2");
    QTest::newRow("ascii") << "abc"
                           << "abc" << QByteArray("616263");
    QTest::newRow("pinyin letter") << QString::fromUtf8("é") << QString::fromUtf8("é") << QByteArray("a8a6");
    QTest::newRow("euro of code page 936")
        << QString::fromUtf8("€") << QString::fromUtf8("€") << QByteArray("80");
    // Characters that code page 936 lacks keep their GB18030 bytes instead of becoming "?".
    QTest::newRow("emoji") << QString::fromUtf8("新😀页") << QString::fromUtf8("新😀页")
                           << QByteArray("d0c29439fc36d2b3");
    QTest::newRow("hangul") << QString::fromUtf8("한국") << QString::fromUtf8("한국")
                            << QByteArray("833684338237f430");
    QTest::newRow("latin outside") << QString::fromUtf8("ñ") << QString::fromUtf8("ñ")
                                   << QByteArray("81308a39");
    QTest::newRow("0x80 as a trail byte, then the euro")
        << QString::fromUtf8("亐€a") << QString::fromUtf8("亐€a")
        << QByteArray("818080"
                      "61");
}

void DbTest::textIsStoredAsGb18030()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    QFETCH(QByteArray, storedHex);

    QVERIFY(m_db->Execute(InsertFav, {text, QStringLiteral("http://t/"), 1}));
    QCOMPARE(favNames(), QStringList{readBack});
    // The raw bytes in the file are compared with the expected hex, without going through TDb's
    // decoding.
    QCOMPARE(RawSqlite(m_path).value("SELECT fav_name FROM sb_fav"), QByteArray::fromHex(storedHex));

    // A lookup by the original text finds the row, since both sides are converted alike.
    const auto table = m_db->Query(QStringLiteral("SELECT id FROM sb_fav WHERE fav_name = ?"), {text});
    QVERIFY(table);
    QCOMPARE(table->Count(), 1);
}

void DbTest::sqlTextIsGbk()
{
    // Text written inside the SQL itself, not bound, is converted in the same way.
    QVERIFY(m_db->Execute(QString::fromUtf8("UPDATE sb_config SET cfg_value = '下载' WHERE cfg_key = 8")));
    QCOMPARE(RawSqlite(m_path).value("SELECT cfg_value FROM sb_config WHERE cfg_key = 8"),
             QByteArray::fromHex("cfc2d4d8"));
    const auto table = m_db->Query(QString::fromUtf8("SELECT '下载' AS 目录"));
    QVERIFY(table);
    // A non-ASCII column alias is also found by name.
    QCOMPARE(table->FieldAsString(QString::fromUtf8("目录")), QString::fromUtf8("下载"));
}

void DbTest::existingGbkBytesAreDecoded()
{
    RawSqlite raw(m_path);
    // Code page 936 text as older files hold it, its lone euro byte included; GB18030's own euro
    // reads as the euro too.
    for (const char *hex : {"d6d0cec4b1eacce2", "3130308020", "a2e3"})
        QVERIFY(raw.exec("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES (?, 'http://g/', 1)",
                         {QByteArray::fromHex(hex)}));
    // Each byte string, written through the raw connection, reads back as its text, in the order
    // inserted.
    QCOMPARE(favNames(), (QStringList{QString::fromUtf8("中文标题"), QString::fromUtf8("100€ "),
                                      QString::fromUtf8("€")}));
}

void DbTest::unusableFileIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<TDbProblem>("problem");
    QTest::newRow("truncated") << "truncate" << TDbProblem::Damaged;
    QTest::newRow("empty") << "empty" << TDbProblem::Damaged;
    QTest::newRow("not a database") << "text" << TDbProblem::Damaged;
    QTest::newRow("damaged page") << "scribble" << TDbProblem::Damaged;
    // A valid SQLite file holding unrelated tables is reported as Foreign, apart from damage.
    QTest::newRow("another program's database") << "foreign" << TDbProblem::Foreign;
}

void DbTest::unusableFileIsRefusedUntouched()
{
    QFETCH(QString, damage);
    QFETCH(TDbProblem, problem);
    // Closes the fixture's connection before the file is altered.
    m_db->Close();
    // Enough rows for several pages, so that damage inside the file hits a table.
    {
        RawSqlite raw(m_path);
        QVERIFY(raw.exec("BEGIN"));
        for (int i = 0; i < 300; ++i)
            QVERIFY(raw.exec("INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
                             "VALUES ('a page with a long enough title', ?, 1, 0)",
                             {"http://example.com/" + QByteArray::number(i)}));
        QVERIFY(raw.exec("COMMIT"));
    }
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (damage == "truncate") {
        // Half the file, so the later pages are cut off.
        QVERIFY(file.resize(file.size() / 2));
    } else if (damage == "empty") {
        QVERIFY(file.resize(0));
    } else if (damage == "text") {
        QVERIFY(file.resize(0));
        // 4096 bytes of 'x', which is not an SQLite file at all.
        file.write(QByteArray(4096, 'x'));
    } else if (damage == "scribble") {
        // Garbage over every page but the first, as a disk error might leave it.
        for (qint64 at = 1024; at < file.size(); at += 1024) {
            // Starting at 1024 leaves the first 1024 bytes, header included, as they were. The
            // file still looks like SQLite, and the damage lies in the pages.
            file.seek(at + 8);
            file.write(QByteArray(64, '\xee'));
        }
    }
    file.close();
    // The file is replaced by a new SQLite file holding only an unrelated table.
    if (damage == "foreign") {
        QVERIFY(QFile::remove(m_path));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    }
    // The file's bytes before opening, to show that the refused Open and Execute wrote nothing.
    const QByteArray before = [&] {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    TDb db;
    QVERIFY(!db.Open(m_path));
    QCOMPARE(db.Problem(), problem);
    QVERIFY(!db.IsOpen());
    QVERIFY(!db.Execute(InsertFav, {QStringLiteral("a"), QStringLiteral("http://a/"), 1}));
    QFile after(m_path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);

    // A new file takes its place; the old one stays beside it, byte for byte.
    QString keptAs;
    // keptAs receives the path where the refused file's bytes were kept.
    QVERIFY(db.StartNewFile(&keptAs));
    QVERIFY(db.IsOpen());
    QCOMPARE(db.Problem(), TDbProblem::None);
    QFile kept(keptAs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    // The kept file sits in the same folder as the data file.
    QCOMPARE(QFileInfo(keptAs).absolutePath(), QFileInfo(m_path).absolutePath());
    const auto settings = db.Query(QStringLiteral("SELECT cfg_value FROM sb_config WHERE cfg_key = 6"));
    QVERIFY(settings);
    // The new file has the template's settings and accepts writes.
    QCOMPARE(settings->FieldAsString(0), QStringLiteral("32856"));
    QVERIFY(db.Execute(InsertFav, {QStringLiteral("a"), QStringLiteral("http://a/"), 1}));
}

void DbTest::readOnlyFileIsRefused()
{
    if (geteuid() == 0)
        QSKIP("root writes to read-only files");
    m_db->Close();
    // Owner read only, so Open refuses the file with ReadOnly.
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    TDb db;
    QVERIFY(!db.Open(m_path));
    QCOMPARE(db.Problem(), TDbProblem::ReadOnly);
}

// Another process holding the file locked for a moment is waited for.
void DbTest::busyFileIsWaitedFor()
{
    // A second connection holds an exclusive lock, so the write through m_db has to wait for it.
    RawSqlite other(m_path);
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> ended{false};
    bool written = false;
    // The write runs on its own thread because it blocks until the lock is released.
    std::thread writer([&] {
        // gettid gives the kernel thread id that /proc/self/task is indexed by.
        writerThread = gettid();
        written = m_db->Execute(InsertFav, {QStringLiteral("waited"), QStringLiteral("http://w/"), 1});
        // Set whatever the write's result, so the wait also ends if the write returns without ever
        // sleeping, instead of running out its 20 seconds.
        ended = true;
    });
    // The lock is let go once the write is seen waiting for it, asleep between its tries.
    const bool waiting =
        QTest::qWaitFor([&] { return ended || (writerThread != 0 && IsSleeping(writerThread)); }, 20000);
    // The lock is released whatever happened, so join cannot hang on a write that is still
    // waiting.
    other.exec("COMMIT");
    writer.join();
    QVERIFY(waiting);
    QVERIFY(written);
    QCOMPARE(favNames(), QStringList{QStringLiteral("waited")});
}

// A write that the file refuses is reported, unlike a statement that is wrong in itself.
void DbTest::refusedWriteIsReported()
{
    // The fixture's TDb is dropped, so the TDb below, with its own timeout and callback, is the
    // one that writes.
    m_db.reset();
    TDb db;
    // A short busy timeout, so the locked write gives up after about 100 ms.
    db.BusyTimeoutMs = 100;
    QList<TDbProblem> reported;
    db.OnWriteFailed = [&reported](TDbProblem problem) { reported.append(problem); };
    QVERIFY(db.Open(m_path));

    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO no_such_table VALUES (1)")));
    // An unknown table is an error in the statement itself, so OnWriteFailed is not called.
    QVERIFY(reported.isEmpty());

    RawSqlite other(m_path);
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QVERIFY(!db.Execute(InsertFav, {QStringLiteral("lost"), QStringLiteral("http://l/"), 1}));
    QVERIFY(!db.ExecuteScript(QStringLiteral("DELETE FROM sb_fav;\n")));
    // Each refused call reports Busy once: one for Execute, one for ExecuteScript.
    QCOMPARE(reported, (QList<TDbProblem>{TDbProblem::Busy, TDbProblem::Busy}));
    QVERIFY(other.exec("COMMIT"));
}

// Files laid down from the template gain the history text index when opened; the template stays.
void DbTest::openAddsHistoryIndexes()
{
    const QStringList added{"sb_history_text", "sb_history_text_insert"};
    // The template that fresh copies are made from. It must still lack both names.
    RawSqlite shipped(QStringLiteral(LUMETTA_DATA_FILE));
    for (const QString &name : added)
        QVERIFY(shipped.value("SELECT count(*) FROM sqlite_master WHERE name = ?", {name.toUtf8()}) == "0");
    RawSqlite raw(m_path);
    for (const QString &name : added)
        QCOMPARE(raw.value("SELECT count(*) FROM sqlite_master WHERE name = ?", {name.toUtf8()}),
                 QByteArray("1"));
    // TDb also reports the index as ready.
    QCOMPARE(m_db->HistoryTextIndex(), THistoryTextIndex::Ready);
}

void DbTest::insertGivesIdContinuingShippedCounter()
{
    // The template's id counter for sb_fav, read through a raw connection.
    const qint64 shipped =
        RawSqlite(m_path).value("SELECT seq FROM sqlite_sequence WHERE name = 'sb_fav'").toLongLong();
    QVERIFY(shipped > 0);

    const qint64 first = m_db->Insert(InsertFav, {QStringLiteral("first"), QStringLiteral("http://1/"), 1});
    // Insert returns the new row's id, one past the counter.
    QCOMPARE(first, shipped + 1);
    const auto row =
        m_db->Query(QStringLiteral("SELECT id FROM sb_fav WHERE fav_name = ?"), {QStringLiteral("first")});
    QVERIFY(row);
    QCOMPARE(row->FieldAsInteger(QStringLiteral("id")), first);

    // The counter lives in the file, so it continues after reopening even once the row is gone.
    QVERIFY(m_db->Execute(QStringLiteral("DELETE FROM sb_fav")));
    m_db->Close();
    QVERIFY(m_db->Open(m_path));
    QCOMPARE(m_db->Insert(InsertFav, {QStringLiteral("second"), QStringLiteral("http://2/"), 2}), first + 1);
}

void DbTest::concurrentQueriesAndWrites()
{
    constexpr int Rounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;

    // Two readers and two writers use the one TDb from separate threads, and every failed or wrong
    // result is counted.
    threads.emplace_back([&] {
        for (int i = 0; i < Rounds; ++i) {
            const auto table =
                m_db->Query(QStringLiteral("SELECT cfg_value FROM sb_config WHERE cfg_key = ?"), {6});
            if (!table || table->Count() != 1 || table->FieldAsString(0) != QLatin1String("32856"))
                ++failures;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < Rounds; ++i) {
            const auto table =
                m_db->Query(QStringLiteral("SELECT domain FROM sb_domain_kernel ORDER BY domain"));
            // The template holds two domain rows, the first in order being 'tencent:'.
            if (!table || table->Count() != 2 ||
                table->FieldAsString(QStringLiteral("domain")) != QLatin1String("tencent:"))
                ++failures;
        }
    });
    // Two writers: without one lock around each transaction their BEGINs would collide.
    for (int writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            // Rounds / 4 = 50 rounds per writer. Each round adds three rows: one through Execute
            // and two through one statement script.
            for (int i = 0; i < Rounds / 4; ++i) {
                const QString url = QStringLiteral("http://w%1/%2").arg(writer).arg(i);
                const QString sql = QStringLiteral("INSERT INTO sb_page_log (url) VALUES (?)");
                if (!m_db->Execute(sql, {url}))
                    ++failures;
                if (!m_db->ExecuteScript(
                        QList<TSqlStatement>{{sql + ';', {url + "a"}}, {sql + ';', {url + "b"}}}))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(failures.load(), 0);
    // 2 × 50 × 3 = 300 distinct URLs, so no write was lost.
    QCOMPARE(RawSqlite(m_path).value("SELECT count(DISTINCT url) FROM sb_page_log"),
             QByteArray::number(2 * (Rounds / 4) * 3));
}

QTEST_GUILESS_MAIN(DbTest)
#include "db_test.moc"
