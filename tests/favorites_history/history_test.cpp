// THistory on fresh copies of the data-file template, with an injected clock.
#include "browser/favorites_history/history.h"
#include "browser/store/db.h"
#include "browser/store/history_text_indexer.h"
#include "common/qrn_function.h"
#include "tests/favorites_history/store_fixture.h"
#include "tests/support/test_env.h"

#include <QtTest>

namespace
{

struct Row {
    qint64 id;
    QString name;
    QString url;
    qint64 time;
    int isclose;
};

// Parses the fixed "yyyy-MM-dd hh:mm:ss" shape into a QDateTime in local time. Text in any other
// shape gives an invalid QDateTime. The result both drives the injected clock and builds the
// expected values.
QDateTime At(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Changes the same text the clock was set to into seconds through DateTimeToUnixLocal, so expected
// create_time values follow the machine's time zone just as the clock does.
qint64 Unix(const QString &text)
{
    return DateTimeToUnixLocal(At(text));
}

} // namespace

// Each slot gets a fresh store from init() and gives it up in cleanup(). Recorded times come only
// from m_now, which visit() sets before each AddHistory call.
class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameDayVisitUpdatesOneRow();
    void dayStartDecidesNewRow_data();
    void dayStartDecidesNewRow();
    void closingVisitedPageTurnsItsRowClosed();
    void closingPageOfAnEarlierDayAddsClosedRow();
    void closedHistoryIsNewestTen();
    void likeGivesSixNewestInserts();
    void likeMatchesTextLiterally_data();
    void likeMatchesTextLiterally();
    void suggestionsStayRightWhileTheIndexIsBuilt();
    void suggestionsDuringTheBuildEqualThoseAfterIt();
    void indexIsBuiltInTheBackground();
    void suggestionsMatchTitlesAndEncodedAddresses();
    void batchOfVisitsFollowsTheDayRule();
    void longTitleIsCut();
    void quotesAreStoredAndAlterNothingElse();
    void deleteTakesOnlyANumericId();
    void betweenBoundsAreInclusive();

private:
    // Adds more rows than suggestions look at first, so older matches need the text index.
    void bury();
    // Drops the text index, as in a file of a build before it.
    void dropIndex();
    // Runs the index's steps of `rows` rows until nothing is left.
    void buildIndex(int rows);
    // Returns -1 when the query fails, so a failure is not mistaken for zero matches.
    int indexedRows(const QString &phrase);
    // Returns the value stored under `name` in the index's config table, or -1 when there is no
    // such key or the query fails.
    qint64 indexSetting(const QString &name);
    // Sets the clock to `when`, records one visit through AddHistory and returns its result.
    // `closed` marks the visit as the closing of a page.
    bool visit(const QString &url, const QString &title, const QString &when, bool closed = false);
    // Returns the raw table rows in ascending id order, so index 0 is always the oldest insert.
    QList<Row> rows();

    // Must report valid before the store is opened from it.
    TestEnv m_env;
    FreshStore<THistory> m_history;
    // Read through the lambda installed as THistory::Now. It is changed only by visit() and, for
    // batches, set directly.
    QDateTime m_now;
};

void HistoryTest::init()
{
    // Checked first because the store is opened from this environment.
    QVERIFY(m_env.isValid());
    QVERIFY(m_history.open(m_env));
    // The lambda captures `this`, so every call reads m_now as it is at that moment. Tests that
    // reopen the store and record visits afterwards install it again.
    m_history->Now = [this] { return m_now; };
}

void HistoryTest::cleanup()
{
    m_history.close();
}

bool HistoryTest::visit(const QString &url, const QString &title, const QString &when, bool closed)
{
    // The clock must be set before AddHistory so that the row's create_time comes from `when`.
    m_now = At(when);
    THistoryInfo info;
    info.site_url = url;
    info.site_name = title;
    info.isclose = closed;
    return m_history->AddHistory(info);
}

// Read straight from the table, isclose included.
QList<Row> HistoryTest::rows()
{
    QList<Row> list;
    const auto table = m_history.db().Query(
        QStringLiteral("SELECT id, site_name, site_url, create_time, isclose FROM sb_history ORDER BY id"));
    // A null result from Query skips the loop, so a failed read gives an empty list that the
    // callers' size checks then reject.
    for (; table && !table->Eof(); table->Next()) {
        list.append({table->FieldAsInteger(0), table->FieldAsString(1), table->FieldAsString(2),
                     table->FieldAsInteger(3), int(table->FieldAsInteger(4))});
    }
    return list;
}

void HistoryTest::bury()
{
    QVERIFY(m_history.db().Execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                       "INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
                       "SELECT 'Filler', 'http://filler.test/' || i, 0, 0 FROM n")));
}

// A repeat visit on the same day updates the existing row instead of adding one. Its time moves to
// 17:30 but the first title is kept. The row for b.example is left untouched.
void HistoryTest::sameDayVisitUpdatesOneRow()
{
    QVERIFY(visit("http://a.example/", "First title", "2024-03-05 09:00:00"));
    QVERIFY(visit("http://b.example/", "Other page", "2024-03-05 10:00:00"));
    QVERIFY(visit("http://a.example/", "Second title", "2024-03-05 17:30:00"));

    const QList<Row> all = rows();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].url, QStringLiteral("http://a.example/"));
    QCOMPARE(all[0].name, QStringLiteral("First title"));
    QCOMPARE(all[0].time, Unix("2024-03-05 17:30:00"));
    QCOMPARE(all[0].isclose, 0);
    QCOMPARE(all[1].time, Unix("2024-03-05 10:00:00"));
}

// The day starts at local midnight. 23:59:59 and 00:00:00 belong to different days, while 00:00:00
// through 23:59:59 of one date are a single day.
void HistoryTest::dayStartDecidesNewRow_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("rowCount");
    QTest::newRow("after midnight") << "2024-03-05 23:59:00"
                                    << "2024-03-06 00:01:00" << 2;
    QTest::newRow("exactly midnight") << "2024-03-05 23:59:59"
                                      << "2024-03-06 00:00:00" << 2;
    QTest::newRow("whole day") << "2024-03-06 00:00:00"
                               << "2024-03-06 23:59:59" << 1;
}

// Either way, the first row keeps the first title. With two rows it also keeps the first time.
// With one row its time moves to the second visit.
void HistoryTest::dayStartDecidesNewRow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, rowCount);

    QVERIFY(visit("http://a.example/", "Day one", first));
    QVERIFY(visit("http://a.example/", "Day two", second));

    const QList<Row> all = rows();
    QCOMPARE(all.size(), rowCount);
    QCOMPARE(all.first().name, QStringLiteral("Day one"));
    // For example, "whole day" gives one row, so the expected time is Unix("2024-03-06 23:59:59").
    QCOMPARE(all.first().time, rowCount == 2 ? Unix(first) : Unix(second));
    QCOMPARE(all.last().time, Unix(second));
}

// A closing visit on the same day flips isclose to 1 and moves the time to 11:00. The stored title
// stays "Visited" rather than taking the tab caption.
void HistoryTest::closingVisitedPageTurnsItsRowClosed()
{
    QVERIFY(visit("http://a.example/", "Visited", "2024-03-05 10:00:00"));
    QVERIFY(visit("http://a.example/", "Tab caption", "2024-03-05 11:00:00", true));

    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows()[0].isclose, 1);
    QList<THistoryInfo> closed = m_history->GetClosedHistory();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0].site_name, QStringLiteral("Visited"));
    QCOMPARE(closed[0].create_time, Unix("2024-03-05 11:00:00"));
    // GetClosedHistory reports the id as the decimal string of the numeric row id.
    QCOMPARE(closed[0].id, QString::number(rows()[0].id));

    // Visiting the reopened page again the same day makes the row an ordinary one.
    QVERIFY(visit("http://a.example/", "Visited", "2024-03-05 12:00:00"));
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows()[0].isclose, 0);
    QVERIFY(m_history->GetClosedHistory().isEmpty());
}

// A closing visit on a later day adds a second, closed row with the caption. The earlier day's row
// stays open and unchanged.
void HistoryTest::closingPageOfAnEarlierDayAddsClosedRow()
{
    QVERIFY(visit("http://a.example/", "Yesterday", "2024-03-04 20:00:00"));
    QVERIFY(visit("http://a.example/", "Caption", "2024-03-05 08:00:00", true));

    const QList<Row> all = rows();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].isclose, 0);
    QCOMPARE(all[0].time, Unix("2024-03-04 20:00:00"));
    QCOMPARE(all[1].isclose, 1);
    QCOMPARE(all[1].name, QStringLiteral("Caption"));
}

// The twelve closed visits run from 20:00 (p0) down to 09:00 (p11). The expected list p0..p9 is
// therefore newest first by time. The open row at 23:00 is excluded, and p10 and p11 are dropped
// by the cap of ten.
void HistoryTest::closedHistoryIsNewestTen()
{
    // Inserted with falling times, so insert order and time order differ.
    for (int i = 0; i < 12; ++i) {
        // Zero-padded to two digits, so i = 11 gives "09:00:00", a valid time for At().
        const QString when = QStringLiteral("2024-03-05 %1:00:00").arg(20 - i, 2, 10, QLatin1Char('0'));
        QVERIFY(
            visit(QStringLiteral("http://p%1.example/").arg(i), QStringLiteral("P%1").arg(i), when, true));
    }
    QVERIFY(visit("http://open.example/", "Open", "2024-03-05 23:00:00"));

    const QList<THistoryInfo> closed = m_history->GetClosedHistory();
    QCOMPARE(closed.size(), 10);
    for (int i = 0; i < closed.size(); ++i)
        QCOMPARE(closed[i].site_url, QStringLiteral("http://p%1.example/").arg(i));
}

// Expected are news/7 down to news/2, the last six inserted, even though news/7 has the earliest
// time (13:00). So the order is by insertion, not by time. The search text also matches across
// ASCII case, and other.example does not match.
void HistoryTest::likeGivesSixNewestInserts()
{
    // The buried pass puts the news rows behind 2500 newer ids, so they must be found outside the
    // newest rows.
    for (const bool buried : {false, true}) {
        // Empties the history so each pass starts from no rows.
        m_history->ClearHistory();
        for (int i = 0; i < 8; ++i) {
            const QString when = QStringLiteral("2024-03-05 %1:00:00").arg(20 - i, 2, 10, QLatin1Char('0'));
            QVERIFY(visit(QStringLiteral("http://news.example/%1").arg(i), "News", when));
        }
        QVERIFY(visit("http://other.example/", "Other", "2024-03-05 23:00:00"));
        if (buried)
            bury();

        const QStringList expected{"http://news.example/7", "http://news.example/6", "http://news.example/5",
                                   "http://news.example/4", "http://news.example/3", "http://news.example/2"};
        QCOMPARE(Urls(m_history->GetHistoryLike("NEWS.example")), expected);
    }
}

void HistoryTest::likeMatchesTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("percent") << "100%" << QStringList{"http://a.example/100%off"};
    QTest::newRow("bare percent") << "%" << QStringList{"http://a.example/100%off"};
    QTest::newRow("underscore") << "a_b" << QStringList{"http://a.example/a_b"};
    QTest::newRow("backslash") << "c\\d" << QStringList{"http://a.example/c\\d"};
    QTest::newRow("quote") << "it's" << QStringList{"http://a.example/it's"};
    QTest::newRow("injection") << "' OR '1'='1" << QStringList{};
    QTest::newRow("index syntax") << "\"a\" OR b*" << QStringList{};
    QTest::newRow("double quote") << "q=\"x\"" << QStringList{"http://a.example/?q=\"x\""};
    QTest::newRow("ASCII letters in any case") << "A_B" << QStringList{"http://a.example/a_b"};
    QTest::newRow("other letters as written") << QString::fromUtf8("ärger") << QStringList{};
    QTest::newRow("chinese") << QString::fromUtf8("中文页")
                             << QStringList{QString::fromUtf8("http://a.example/中文页")};
    QTest::newRow("two characters") << "_b" << QStringList{"http://a.example/a_b"};
    QTest::newRow("nothing matches") << "zzzzqqq" << QStringList{};
}

// The same answers from the newest rows and, for older rows, from the text index.
void HistoryTest::likeMatchesTextLiterally()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    // Distinct addresses, so each visit adds its own row.
    for (const char *url :
         {"http://a.example/100%off", "http://a.example/1000", "http://a.example/a_b", "http://a.example/axb",
          "http://a.example/c\\d", "http://a.example/it's", "http://a.example/?q=\"x\"",
          "http://a.example/\xc3\x84rger", "http://a.example/\xe4\xb8\xad\xe6\x96\x87\xe9\xa1\xb5"})
        QVERIFY(visit(QString::fromUtf8(url), "Page", "2024-03-05 10:00:00"));
    QCOMPARE(Urls(m_history->GetHistoryLike(text)), expected);
    bury();
    QCOMPARE(Urls(m_history->GetHistoryLike(text)), expected);
}

// The trigger is dropped before the table, so later inserts into sb_history no longer try to write
// to the dropped index.
void HistoryTest::dropIndex()
{
    QVERIFY(m_history.db().Execute(QStringLiteral("DROP TRIGGER sb_history_text_insert")));
    QVERIFY(m_history.db().Execute(QStringLiteral("DROP TABLE sb_history_text")));
}

// Calls the build step repeatedly, with a callback that returns `rows` whatever step kind it is
// given. It stops at Done and fails the test at any Failed step. Afterwards the index must report
// Ready.
void HistoryTest::buildIndex(int rows)
{
    TIndexStep step;
    while ((step = m_history.db().BuildHistoryTextIndex([rows](TIndexStep) { return rows; })) !=
           TIndexStep::Done)
        QVERIFY(step != TIndexStep::Failed);
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Ready);
}

// How many rows the text index finds for an address phrase, each counted as often as it is in.
int HistoryTest::indexedRows(const QString &phrase)
{
    // The phrase is quoted and limited to the site_url column, so characters such as '.' and '/'
    // are matched as part of the phrase.
    const auto table = m_history.db().Query(
        QStringLiteral("SELECT count(*) FROM sb_history_text WHERE sb_history_text MATCH ?"),
        {QStringLiteral("site_url : \"%1\"").arg(phrase)});
    return table ? int(table->FieldAsInteger(0)) : -1;
}

qint64 HistoryTest::indexSetting(const QString &name)
{
    const auto table =
        m_history.db().Query(QStringLiteral("SELECT v FROM sb_history_text_config WHERE k = ?"), {name});
    // -1 when the key is absent or the query failed.
    return table && !table->Eof() ? table->FieldAsInteger(0) : -1;
}

// While the index is built in steps, each answer is the one the complete index gives: the
// newest matches, some from the part already indexed and some from the rows still scanned. The
// index's segments are merged in steps of their own, also across a restart, and its own merge
// settings are back once it is complete.
void HistoryTest::suggestionsDuringTheBuildEqualThoseAfterIt()
{
    dropIndex();
    // 20000 rows. The titles of i = 2300, 4600, ..., 18400 (8 rows) are 'Rare title', and the
    // addresses of i = 1700, ..., 18700 (11 rows) are rare.test. No i is a multiple of both below
    // 20000, so 19 rows match "rare". Rows 1 to 3 are the oldest ids and carry ancient.test.
    QVERIFY(m_history.db().Execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
        "SELECT CASE WHEN i % 2300 = 0 THEN 'Rare title' ELSE 'Filler' END, "
        "CASE WHEN i <= 3 THEN 'http://ancient.test/' || i WHEN i % 1700 = 0 THEN 'http://rare.test/' || i "
        "ELSE 'http://filler.test/' || i END, 0, 0 FROM n")));
    // Reopening a file with no index puts it in the Building state with automerge set to 0.
    QVERIFY(m_history.reopen());
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Building);
    QCOMPARE(indexSetting("automerge"), 0);

    const QStringList terms{"rare", "ancient.test", "never.there", "/17", "t/"};
    QList<QStringList> during;
    // Appends one list per term on each call, so during[i] belongs to terms[i % terms.size()].
    const auto ask = [&] {
        for (const QString &term : terms)
            during.append(Urls(m_history->GetHistoryLike(term)));
    };
    bool merged = false;
    ask();
    // Each step takes 1500 rows. At step 8 the store is reopened mid-build, and automerge must
    // still be 0 afterwards.
    for (int step = 0; m_history.db().HistoryTextIndex() == THistoryTextIndex::Building; ++step) {
        const TIndexStep kind = m_history.db().BuildHistoryTextIndex([](TIndexStep) { return 1500; });
        QVERIFY(kind == TIndexStep::Filled || kind == TIndexStep::Merged);
        merged = merged || kind == TIndexStep::Merged;
        ask();
        if (step == 8) {
            QVERIFY(m_history.reopen());
            QCOMPARE(indexSetting("automerge"), 0);
        }
    }
    QVERIFY(merged);
    // Runs any steps left until Done and confirms Ready, after which the merge settings must be
    // back to 4 and 16.
    buildIndex(1500);
    QCOMPARE(indexSetting("automerge"), 4);
    QCOMPARE(indexSetting("crisismerge"), 16);
    // FTS5's 'integrity-check' command makes this insert fail if the index disagrees with itself.
    QVERIFY(m_history.db().Execute(
        QStringLiteral("INSERT INTO sb_history_text (sb_history_text, rank) VALUES ('integrity-check', 0)")));

    // Only ids 1 to 3 match. They come newest insert first even though all share create_time 0.
    QCOMPARE(Urls(m_history->GetHistoryLike("ancient.test")),
             (QStringList{"http://ancient.test/3", "http://ancient.test/2", "http://ancient.test/1"}));
    // 8 titles plus 11 addresses give 19 matches, capped at six.
    QCOMPARE(m_history->GetHistoryLike("rare").size(), 6);
    for (int i = 0; i < during.size(); ++i)
        QCOMPARE(during[i], Urls(m_history->GetHistoryLike(terms[i % terms.size()])));
}

// A file of a build before the text index: it opens at once, suggestions scan the table until
// the index covers every row, the steps go on after a restart without adding a row twice, and
// visits recorded meanwhile are in the index.
void HistoryTest::suggestionsStayRightWhileTheIndexIsBuilt()
{
    // The two old rows exist before bury() and before any index, so they sit behind 2500 newer
    // ids.
    dropIndex();
    QVERIFY(visit("http://old.example/kept", "Old", "2024-03-05 09:00:00"));
    QVERIFY(visit("http://old.example/deleted", "Old", "2024-03-05 09:10:00"));
    bury();
    QVERIFY(m_history.reopen());
    // The reopened store needs the clock again before the next visit.
    m_history->Now = [this] { return m_now; };
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Building);

    const QStringList both{"http://old.example/deleted", "http://old.example/kept"};
    QCOMPARE(Urls(m_history->GetHistoryLike("old.example")), both);
    // A single step of 1000 rows cannot cover the 2502 rows, so the state stays Building.
    QCOMPARE(m_history.db().BuildHistoryTextIndex([](TIndexStep) { return 1000; }), TIndexStep::Filled);
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Building);
    QCOMPARE(Urls(m_history->GetHistoryLike("old.example")), both);
    // Recorded mid-build, on the next day.
    QVERIFY(visit("http://new.example/during", "New", "2024-03-06 09:00:00"));
    QVERIFY(m_history.reopen());
    m_history->Now = [this] { return m_now; };
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Building);
    QCOMPARE(Urls(m_history->GetHistoryLike("old.example")), both);
    buildIndex(700);

    bury();
    // 2500 rows from the build plus 2500 added by the second bury() give 5000. A row indexed twice
    // across the restart would raise this count.
    QCOMPARE(indexedRows("filler.test/"), 5000);
    QCOMPARE(indexedRows("old.example/"), 2);
    QCOMPARE(Urls(m_history->GetHistoryLike("old.example")), both);
    QCOMPARE(Urls(m_history->GetHistoryLike("ew.example/dur")), QStringList{"http://new.example/during"});
    // If nothing matched, value(0) yields an empty id. DeleteHistory rejects an empty id, so this
    // check would fail.
    QVERIFY(m_history->DeleteHistory(m_history->GetHistoryLike("deleted").value(0).id));
    QCOMPARE(Urls(m_history->GetHistoryLike("old.example")), QStringList{"http://old.example/kept"});
    m_history->ClearHistory();
    QVERIFY(m_history->GetHistoryLike("old.example").isEmpty());
    // ClearHistory empties the text index as well as the table.
    QCOMPARE(indexedRows("filler.test/"), 0);
}

// The indexer's own thread completes the index while visits go on being recorded.
void HistoryTest::indexIsBuiltInTheBackground()
{
    dropIndex();
    bury();
    QVERIFY(m_history.reopen());
    m_history->Now = [this] { return m_now; };
    // The indexer works on the same db while this thread keeps calling AddHistory. It lives until
    // the end of the test.
    THistoryTextIndexer indexer(m_history.db());
    for (int i = 0; i < 20; ++i)
        QVERIFY(visit(QStringLiteral("http://during.example/%1").arg(i), "During", "2024-03-06 09:00:00"));
    // Polls for up to 60 seconds for the indexer to report that it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(indexer.Figures().ended, 60000);
    QVERIFY(indexer.Figures().complete);
    QCOMPARE(m_history.db().HistoryTextIndex(), THistoryTextIndex::Ready);
    // 2500 filler rows plus the 20 visits recorded during the build, each indexed once.
    QCOMPARE(indexedRows("filler.test/"), 2500);
    QCOMPARE(indexedRows("during.example/"), 20);
}

// Chinese text is found in titles (stored in code page 936) and in addresses as stored
// (percent-encoded), among the newest rows and among older ones, also in a file whose index of
// an earlier build held the addresses only, before and after its new index is built.
void HistoryTest::suggestionsMatchTitlesAndEncodedAddresses()
{
    dropIndex();
    TDb &db = m_history.db();
    // Recreates an index holding only site_url: contentless FTS5 (content='') with the trigram
    // tokenizer.
    QVERIFY(db.Execute(QStringLiteral("CREATE VIRTUAL TABLE sb_history_text USING fts5(site_url, content='', "
                                      "tokenize='trigram')")));
    QVERIFY(visit("http://title.test/", QString::fromUtf8("北京天气预报"), "2024-03-05 09:00:00"));
    QVERIFY(visit("http://search.test/?q=%E5%A4%A9%E6%B0%94%E9%A2%84", "Search", "2024-03-05 09:10:00"));
    // The first two rows are recorded against that earlier index. The store is then reopened over
    // it.
    QVERIFY(m_history.reopen());
    m_history->Now = [this] { return m_now; };
    QVERIFY(visit("http://other.test/", QString::fromUtf8("新闻 Weather"), "2024-03-05 09:20:00"));

    const QStringList both{"http://search.test/?q=%E5%A4%A9%E6%B0%94%E9%A2%84", "http://title.test/"};
    bury();
    // The same queries are checked before the new index is built and after buildIndex has
    // finished.
    for (const bool built : {false, true}) {
        if (built) {
            buildIndex(500);
            // Once built, no table whose name begins with sb_history_text_old may remain.
            const auto earlier = m_history.db().Query(
                QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'sb_history_text_old%'"));
            QVERIFY(earlier && earlier->Eof());
        }
        QCOMPARE(Urls(m_history->GetHistoryLike(QString::fromUtf8("天气预"))), both);
        QCOMPARE(Urls(m_history->GetHistoryLike(QString::fromUtf8("天气"))), both);
        QCOMPARE(Urls(m_history->GetHistoryLike(QString::fromUtf8("北京天气"))),
                 QStringList{"http://title.test/"});
        // "wEATHER" finds the title "新闻 Weather", so ASCII case is ignored in titles too.
        QCOMPARE(Urls(m_history->GetHistoryLike("wEATHER")), QStringList{"http://other.test/"});
        QVERIFY(m_history->GetHistoryLike(QString::fromUtf8("上海天气")).isEmpty());
        // A character whose bytes straddle two stored characters is not in the title.
        QVERIFY(m_history->GetHistoryLike(QString::fromUtf8("本")).isEmpty());
    }
}

// Several visits written together follow the same rules as one at a time.
void HistoryTest::batchOfVisitsFollowsTheDayRule()
{
    QVERIFY(visit("http://a.example/", "Morning", "2024-03-05 09:00:00"));
    // AddHistories takes no time of its own here. The rows get 12:00 from the clock, as
    // all[0].time shows.
    m_now = At("2024-03-05 12:00:00");
    QVERIFY(m_history->AddHistories({{QString(), "Noon", "http://a.example/", 0, false},
                                     {QString(), "B first", "http://b.example/", 0, false},
                                     {QString(), "B again", "http://b.example/", 0, false},
                                     {QString(), "C closed", "http://c.example/", 0, true}}));
    // "Noon" only moves the morning row's time. The two b.example entries make one row named "B
    // first", and the closed c.example entry adds a third row.
    const QList<Row> all = rows();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].name, QStringLiteral("Morning"));
    QCOMPARE(all[0].time, Unix("2024-03-05 12:00:00"));
    QCOMPARE(all[1].name, QStringLiteral("B first"));
    QCOMPARE(all[2].isclose, 1);
    // An empty batch still reports success.
    QVERIFY(m_history->AddHistories({}));
}

void HistoryTest::longTitleIsCut()
{
    // Nine UTF-16 units repeated 10000 times give 90000 units, well above the cap.
    const QString title = QString::fromUtf8("标题Title한국").repeated(10000);
    QVERIFY(visit("http://long.example/", title, "2024-03-05 09:00:00"));
    // The cut is counted in QChar units, as QString::left counts them.
    QCOMPARE(rows().value(0).name, title.left(THistory::MaxTitleLength));
}

void HistoryTest::quotesAreStoredAndAlterNothingElse()
{
    // Recorded twice on the same day, this makes one row. That row keeps "O'Reilly's page" and
    // moves to 11:00, while rows a and b keep their times, so the embedded statement never ran.
    const QString hostile = QStringLiteral("http://c.example/x'); DELETE FROM sb_history; --");
    QVERIFY(visit("http://a.example/", "A", "2024-03-05 09:00:00"));
    QVERIFY(visit("http://b.example/", "B", "2024-03-05 09:30:00"));
    QVERIFY(visit(hostile, "O'Reilly's page", "2024-03-05 10:00:00"));
    QVERIFY(visit(hostile, "Again", "2024-03-05 11:00:00"));
    QVERIFY(visit("http://d.example/' OR '1'='1", "D", "2024-03-05 12:00:00"));

    const QList<Row> all = rows();
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[0].time, Unix("2024-03-05 09:00:00"));
    QCOMPARE(all[1].time, Unix("2024-03-05 09:30:00"));
    QCOMPARE(all[2].url, hostile);
    QCOMPARE(all[2].name, QStringLiteral("O'Reilly's page"));
    QCOMPARE(all[2].time, Unix("2024-03-05 11:00:00"));
    QCOMPARE(all[3].url, QStringLiteral("http://d.example/' OR '1'='1"));
}

void HistoryTest::deleteTakesOnlyANumericId()
{
    QVERIFY(visit("http://a.example/", "A", "2024-03-05 09:00:00"));
    QVERIFY(visit("http://b.example/", "B", "2024-03-05 09:30:00"));
    const QString firstId = QString::number(rows()[0].id);

    // An id with trailing text and an empty id are both refused, and the row count stays 2.
    QVERIFY(!m_history->DeleteHistory(firstId + " OR 1=1"));
    QVERIFY(!m_history->DeleteHistory(QString()));
    QCOMPARE(rows().size(), 2);

    QVERIFY(m_history->DeleteHistory(firstId));
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows()[0].url, QStringLiteral("http://b.example/"));

    m_history->ClearHistory();
    QVERIFY(rows().isEmpty());
}

// GetHistoryBetween includes both bounds and lists rows newest first. A range holding no stored
// second (one + 1 to two - 1) is empty.
void HistoryTest::betweenBoundsAreInclusive()
{
    QVERIFY(visit("http://one.example/", "1", "2024-03-01 12:00:00"));
    QVERIFY(visit("http://two.example/", "2", "2024-03-03 12:00:00"));
    QVERIFY(visit("http://three.example/", "3", "2024-03-05 12:00:00"));
    const qint64 one = Unix("2024-03-01 12:00:00");
    const qint64 two = Unix("2024-03-03 12:00:00");
    const qint64 three = Unix("2024-03-05 12:00:00");

    QCOMPARE(Urls(m_history->GetHistoryBetween(one, two)),
             (QStringList{"http://two.example/", "http://one.example/"}));
    QCOMPARE(Urls(m_history->GetHistoryBetween(two, three)),
             (QStringList{"http://three.example/", "http://two.example/"}));
    QVERIFY(m_history->GetHistoryBetween(one + 1, two - 1).isEmpty());

    // A range of a single second still returns the row stored at that second, with a non-empty id.
    const THistoryInfo row = m_history->GetHistoryBetween(two, two).value(0);
    QCOMPARE(row.site_name, QStringLiteral("2"));
    QCOMPARE(row.create_time, two);
    QVERIFY(!row.id.isEmpty());
}

// Runs the slots under a QCoreApplication, with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(HistoryTest)
#include "history_test.moc"
