// TPageLog on fresh copies of the data-file template, and the choice of pages to log.
#include "browser/favorites_history/page_log.h"
#include "browser/store/db.h"
#include "tests/favorites_history/store_fixture.h"
#include "tests/support/test_env.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<TTabPageAddress>)

class PageLogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedPagesComeBackInOrder();
    void emptyListWritesNothing();
    void quotedAddressIsStoredLiterally();
    void pagesToLog_data();
    void pagesToLog();
    void eachWindowKeepsItsOwnList();
    void rowsOfAnEarlierFileBelongToTheFirstWindow();

private:
    TestEnv m_env;
    FreshStore<TPageLog> m_log;
};

void PageLogTest::init()
{
    QVERIFY(m_env.isValid());
    QVERIFY(m_log.open(m_env));
}

void PageLogTest::cleanup()
{
    m_log.close();
}

void PageLogTest::savedPagesComeBackInOrder()
{
    const QStringList urls{"http://z.example/", "http://a.example/page?q=1", "https://m.example/#top"};
    QCOMPARE(m_log->GetPageCount(), 0);
    QVERIFY(m_log->SavePages(urls));
    QCOMPARE(m_log->GetPageCount(), 3);
    QCOMPARE(Urls(m_log->GetPages()), urls);

    m_log->ClearPages();
    QCOMPARE(m_log->GetPageCount(), 0);
    QVERIFY(m_log->GetPages().isEmpty());
}

void PageLogTest::emptyListWritesNothing()
{
    QVERIFY(m_log->SavePages({"http://kept.example/"}));
    QVERIFY(!m_log->SavePages({}));
    QCOMPARE(Urls(m_log->GetPages()), QStringList{"http://kept.example/"});
}

void PageLogTest::quotedAddressIsStoredLiterally()
{
    QVERIFY(m_log->SavePages({"http://kept.example/"}));
    const QStringList urls{"http://a.example/it's", "http://b.example/'); DELETE FROM sb_page_log; --"};
    QVERIFY(m_log->SavePages(urls));
    QCOMPARE(Urls(m_log->GetPages()), QStringList{"http://kept.example/"} + urls);
}

void PageLogTest::pagesToLog_data()
{
    QTest::addColumn<QList<TTabPageAddress>>("tabs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("only blank tabs") << QList<TTabPageAddress>{{"about:blank", false}, {"", false}}
                                     << QStringList{};
    QTest::newRow("only the options page") << QList<TTabPageAddress>{{"about:config", true}} << QStringList{};
    QTest::newRow("blank in any case") << QList<TTabPageAddress>{{"ABOUT:BLANK", false},
                                                                 {"About:Blank", false},
                                                                 {"http://a.example/", false}}
                                       << QStringList{"http://a.example/"};
    QTest::newRow("tab order kept, options page skipped")
        << QList<TTabPageAddress>{{"http://c.example/", false},
                                  {"about:config", true},
                                  {"http://a.example/", false},
                                  {"about:blank#x", false}}
        << QStringList{"http://c.example/", "http://a.example/", "about:blank#x"};
}

void PageLogTest::pagesToLog()
{
    QFETCH(QList<TTabPageAddress>, tabs);
    QFETCH(QStringList, expected);
    QCOMPARE(PagesToLog(tabs), expected);

    // What the close sequence writes is what the next start reads.
    m_log->ClearPages();
    m_log->SavePages(PagesToLog(tabs));
    QCOMPARE(Urls(m_log->GetPages()), expected);
    QCOMPARE(m_log->GetPageCount(), expected.size());
}

// Each browser process writes only its own list; the offer shows the lists of processes that no
// longer run, its own previous one first.
void PageLogTest::eachWindowKeepsItsOwnList()
{
    TPageLog &first = *m_log; // slot 1
    TPageLog second(m_log.db(), 2);
    TPageLog third(m_log.db(), 3);
    QVERIFY(first.ReplacePages({"http://one.example/a", "http://one.example/b"}));
    QVERIFY(third.ReplacePages({"http://three.example/"}));
    QVERIFY(second.ReplacePages({"http://two.example/"}));
    // The second window closes with one page: the first window's list stays.
    QVERIFY(second.ReplacePages({"http://two.example/last"}));
    QCOMPARE(Urls(first.GetPages()), (QStringList{"http://one.example/a", "http://one.example/b"}));
    QCOMPARE(Urls(second.GetPages()), QStringList{"http://two.example/last"});

    // A new second window while the first runs: its own previous list and the third's.
    QCOMPARE(Urls(second.GetEndedPages({1})),
             (QStringList{"http://two.example/last", "http://three.example/"}));
    QCOMPARE(Urls(second.GetEndedPages({1, 3})), QStringList{"http://two.example/last"});
    // Restored here, the third's list is this window's; the running first keeps its own.
    second.ForgetEndedPages({1});
    QVERIFY(third.GetPages().isEmpty());
    QCOMPARE(first.GetPageCount(), 2);
    QCOMPARE(second.GetPageCount(), 1);

    // Clearing traces empties every list.
    first.ClearPages();
    QVERIFY(first.GetEndedPages({}).isEmpty());
}

// A data file written before the lists were kept apart: its pages are the first window's.
void PageLogTest::rowsOfAnEarlierFileBelongToTheFirstWindow()
{
    TDb &db = m_log.db();
    QVERIFY(db.ExecuteScript(
        {{QStringLiteral("DROP TABLE sb_page_log;"), {}},
         {QStringLiteral("CREATE TABLE sb_page_log (id integer PRIMARY KEY AUTOINCREMENT, "
                         "url varchar(500) NOT NULL);"),
          {}},
         {QStringLiteral("INSERT INTO sb_page_log (url) VALUES ('http://old.example/');"), {}}}));
    QVERIFY(m_log.reopen());
    QCOMPARE(Urls(m_log->GetPages()), QStringList{"http://old.example/"});
    QCOMPARE(Urls(TPageLog(m_log.db(), 2).GetEndedPages({})), QStringList{"http://old.example/"});
    QVERIFY(TPageLog(m_log.db(), 2).GetEndedPages({1}).isEmpty());
}

QTEST_GUILESS_MAIN(PageLogTest)
#include "page_log_test.moc"
