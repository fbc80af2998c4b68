// TPageLog on fresh copies of the data-file template, and the choice of pages to log.
#include "browser/favorites_history/page_log.h"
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

QTEST_GUILESS_MAIN(PageLogTest)
#include "page_log_test.moc"
