// Writes that leave the interface thread: visits recorded once per navigation and written
// together, and the page log kept equal to the open pages. Real data files, real threads.
#include "browser/favorites_history/history_recorder.h"
#include "browser/favorites_history/history_suggester.h"
#include "browser/favorites_history/page_log.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "tests/favorites_history/store_fixture.h"
#include "tests/support/test_env.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class StoreWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void visitIsWrittenOnceWithItsLastTitle();
    void closedPageIsStoredAfterPendingVisits();
    void pageLogFollowsOpenPagesOnlyWhenTheyChange();
    void pageLogStaysWhileRestoreIsOffered();
    void newestSuggestionQuestionWins();

private:
    struct Row {
        QString name;
        QString url;
        qint64 isclose;
    };
    QList<Row> rows();
    // Whether another connection committed to the file since the last call.
    bool fileChanged();

    TestEnv m_env;
    FreshStore<THistory> m_history;
    std::unique_ptr<TStoreWriter> m_writer;
    std::unique_ptr<TDb> m_watcher;
    qint64 m_dataVersion = 0;
};

void StoreWritesTest::init()
{
    QVERIFY(m_env.isValid());
    QVERIFY(m_history.open(m_env));
    m_writer = std::make_unique<TStoreWriter>();
}

void StoreWritesTest::cleanup()
{
    m_writer.reset();
    m_watcher.reset();
    m_history.close();
}

QList<StoreWritesTest::Row> StoreWritesTest::rows()
{
    QList<Row> list;
    const auto table = m_history.db().Query(
        QStringLiteral("SELECT site_name, site_url, isclose FROM sb_history ORDER BY id"));
    for (; table && !table->Eof(); table->Next())
        list.append({table->FieldAsString(0), table->FieldAsString(1), table->FieldAsInteger(2)});
    return list;
}

// The file's data version, seen from a connection of its own, moves with every commit of
// another connection.
bool StoreWritesTest::fileChanged()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<TDb>();
        if (!m_watcher->Open(m_history.path()))
            return true;
    }
    const auto table = m_watcher->Query(QStringLiteral("PRAGMA data_version"));
    const qint64 version = table ? table->FieldAsInteger(0) : -1;
    const bool changed = version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}

void StoreWritesTest::visitIsWrittenOnceWithItsLastTitle()
{
    THistoryRecorder recorder(*m_history, *m_writer, 200);
    int tab = 0;
    fileChanged();
    // A page that renames itself all the time, then another address in the same tab: nothing is
    // written while the caller goes on.
    recorder.Visit(&tab, "http://a.example/", "http://a.example/");
    for (int i = 0; i < 150; ++i)
        recorder.Visit(&tab, "http://a.example/", QStringLiteral("Title %1").arg(i));
    recorder.Visit(&tab, "http://b.example/", "B");
    QVERIFY(!fileChanged());
    QVERIFY(rows().isEmpty());
    QTRY_COMPARE(rows().size(), 2);
    m_writer->Flush();
    QCOMPARE(rows()[0].name, QStringLiteral("Title 149"));
    QCOMPARE(rows()[1].url, QStringLiteral("http://b.example/"));

    // Title changes after the visit was written write nothing more; a new navigation does.
    for (int i = 0; i < 20; ++i)
        recorder.Visit(&tab, "http://b.example/", QStringLiteral("B %1").arg(i));
    recorder.Visit(&tab, "http://c.example/", "C");
    QTRY_COMPARE(rows().size(), 3);
    m_writer->Flush();
    QCOMPARE(rows()[1].name, QStringLiteral("B"));
}

// Closing a tab stores the closed page after the visits still waiting, and before it returns.
void StoreWritesTest::closedPageIsStoredAfterPendingVisits()
{
    THistoryRecorder recorder(*m_history, *m_writer, 60000);
    int tab = 0;
    recorder.Visit(&tab, "http://a.example/", "A");
    recorder.RecordClosed(&tab, {QString(), "A caption", "http://a.example/", 0, true});
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows()[0].name, QStringLiteral("A"));
    QCOMPARE(rows()[0].isclose, qint64(1));
    QCOMPARE(m_history->GetClosedHistory().size(), 1);

    // The tab is forgotten: the same address in a new tab on this pointer is a new visit.
    recorder.Visit(&tab, "http://a.example/", "A");
    recorder.WritePending();
    m_writer->Flush();
    QCOMPARE(rows()[0].isclose, qint64(0));
}

// The keeper compares on its timer: once it has asked for the open pages a few times and the
// writer has run what it was given, whatever it would have written is in the file.
void StoreWritesTest::pageLogFollowsOpenPagesOnlyWhenTheyChange()
{
    TPageLog log(m_history.db());
    QVERIFY(log.SavePages({"http://last.example/"}));
    QStringList open{"http://last.example/"};
    int asked = 0;
    TPageLogKeeper keeper(
        log, *m_writer,
        [&open, &asked] {
            ++asked;
            return std::optional<QStringList>(open);
        },
        30);
    keeper.Start();
    fileChanged();
    const auto askedAgain = [&asked, this] {
        const int before = asked;
        const bool seen = QTest::qWaitFor([&] { return asked >= before + 3; }, 10000);
        m_writer->Flush();
        return seen;
    };

    // Nothing changes, nothing is written.
    QVERIFY(askedAgain());
    QVERIFY(!fileChanged());

    open = QStringList{"http://a.example/", "http://b.example/?q=1", "http://c.example/"};
    QTRY_COMPARE(Urls(log.GetPages()), open);
    m_writer->Flush();
    QVERIFY(fileChanged());
    QVERIFY(askedAgain());
    QVERIFY(!fileChanged());

    open.removeAt(1);
    QTRY_COMPARE(Urls(log.GetPages()), open);
    open.clear();
    QTRY_COMPARE(log.GetPageCount(), 0);
}

void StoreWritesTest::pageLogStaysWhileRestoreIsOffered()
{
    TPageLog log(m_history.db());
    const QStringList last{"http://1.example/", "http://2.example/"};
    QVERIFY(log.SavePages(last));
    bool offered = true;
    int askedWhileOffered = 0;
    TPageLogKeeper keeper(
        log, *m_writer,
        [&offered, &askedWhileOffered]() -> std::optional<QStringList> {
            if (offered) {
                ++askedWhileOffered;
                return std::nullopt;
            }
            return QStringList{"http://now.example/"};
        },
        30);
    keeper.Start();
    QTRY_VERIFY(askedWhileOffered >= 3);
    m_writer->Flush();
    QCOMPARE(Urls(log.GetPages()), last);
    offered = false;
    QTRY_COMPARE(Urls(log.GetPages()), QStringList{"http://now.example/"});
}

void StoreWritesTest::newestSuggestionQuestionWins()
{
    for (const char *url : {"http://alpha.example/", "http://beta.example/", "http://beta.example/2"})
        QVERIFY(m_history->AddHistory({QString(), "Page", url, 0, false}));
    THistorySuggester suggester(*m_history);
    QList<QStringList> answers;
    bool onCallerThread = true;
    const auto collect = [&](const QStringList &urls) {
        onCallerThread = onCallerThread && QThread::currentThread() == thread();
        answers.append(urls);
    };
    // Typing quickly: only the last text is answered. Answers arrive in the order they were
    // found, so a stale one would come before the newest.
    suggester.Ask("alp", collect);
    suggester.Ask("bet", collect);
    const QStringList newest{"http://beta.example/2", "http://beta.example/"};
    QTRY_VERIFY(answers.contains(newest));
    QCOMPARE(answers, QList<QStringList>{newest});
    QVERIFY(onCallerThread);

    suggester.Ask("nothing like it", collect);
    QTRY_COMPARE(answers.size(), 2);
    QVERIFY(answers.last().isEmpty());
}

QTEST_GUILESS_MAIN(StoreWritesTest)
#include "store_writes_test.moc"
