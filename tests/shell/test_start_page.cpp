// The browser's own start page: what it lists, how it escapes, and that a new data file starts on
// it in the Chromium engine without any network.
#include "browser/favorites_history/history.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/start_page.h"
#include "common/qrn_const.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"

#include <QLabel>
#include <QSettings>
#include <QtTest>

Q_DECLARE_METATYPE(TStartPageLink)

class TestStartPage : public QObject
{
    Q_OBJECT
private slots:
    void linksAreEscapedAndOnlyWebAddresses_data();
    void linksAreEscapedAndOnlyWebAddresses();
    void emptySectionsSaySo();
    void newDataFileStartsOnTheStartPage();
};

void TestStartPage::linksAreEscapedAndOnlyWebAddresses_data()
{
    QTest::addColumn<TStartPageLink>("link");
    QTest::addColumn<QString>("shown"); // empty: no link at all
    QTest::newRow("plain") << TStartPageLink{"新闻", "https://news.example/"}
                           << "<a href=\"https://news.example/\" title=\"https://news.example/\">新闻</a>";
    QTest::newRow("markup in the name")
        << TStartPageLink{"<script>alert(1)</script>", "http://a.example/"}
        << "<a href=\"http://a.example/\" "
           "title=\"http://a.example/\">&lt;script&gt;alert(1)&lt;/script&gt;</a>";
    QTest::newRow("quote in the address") << TStartPageLink{"q", "http://a.example/?x=\"><b>"}
                                          << "<a href=\"http://a.example/?x=%22%3E%3Cb%3E\" "
                                             "title=\"http://a.example/?x=%22%3E%3Cb%3E\">q</a>";
    QTest::newRow("no name: the address")
        << TStartPageLink{" ", "http://a.example/%E4%BD%A0"}
        << "<a href=\"http://a.example/%E4%BD%A0\" title=\"http://a.example/你\">http://a.example/你</a>";
    QTest::newRow("script address") << TStartPageLink{"x", "javascript:alert(1)"} << QString();
    QTest::newRow("local file") << TStartPageLink{"x", "file:///etc/passwd"} << QString();
}

void TestStartPage::linksAreEscapedAndOnlyWebAddresses()
{
    QFETCH(TStartPageLink, link);
    QFETCH(QString, shown);
    for (const bool favorite : {true, false}) {
        const QList<TStartPageLink> links{link};
        const QString html = QString::fromUtf8(StartPageHtml(QStringLiteral("www.example/s?q="),
                                                             favorite ? links : QList<TStartPageLink>(),
                                                             favorite ? QList<TStartPageLink>() : links));
        if (shown.isEmpty()) {
            QVERIFY(!html.contains(QLatin1String("<a ")));
            QVERIFY(!html.contains(link.Url));
        } else {
            QVERIFY2(html.contains(shown), qPrintable(html.mid(html.indexOf(QLatin1String("<section>")))));
        }
    }
}

void TestStartPage::emptySectionsSaySo()
{
    const QString html =
        QString::fromUtf8(StartPageHtml(QStringLiteral("www.example/s?a=</script><b>&q="), {}, {}));
    QVERIFY(html.contains(QStringLiteral("<h2>常用网站</h2><ul><li class=\"none\">还没有常用网站</li>")));
    QVERIFY(html.contains(QStringLiteral("<h2>最常访问</h2><ul><li class=\"none\">还没有浏览记录</li>")));
    // The engine's address cannot end the script.
    QCOMPARE(html.count(QLatin1String("</script>")), 1);
    QVERIFY(html.contains(QStringLiteral("\"www.example/s?a=\\u003c/script>\\u003cb>&q=\"")));
}

// A fresh data file, no home page and no service: the first tab shows the start page in Chromium
// with the most visited sites of history; its search uses the search box's engine.
void TestStartPage::newDataFileStartsOnTheStartPage()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    // A service that cannot be reached: its fallback names no home page.
    QSettings(ProgramSettingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Service/BaseUrl"), QStringLiteral("http://127.0.0.1:1/"));
    {
        TDb earlier;
        QVERIFY(earlier.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        THistory history(earlier);
        for (int day = 2; day >= 0; --day) { // oldest first: each day adds its own row
            history.Now = [day] { return QDateTime::currentDateTime().addDays(-day); };
            history.AddHistory({QString(), QStringLiteral("<i>常去</i>"),
                                QStringLiteral("http://often.example/"), 0, false});
        }
        history.AddHistory(
            {QString(), QStringLiteral("偶尔"), QStringLiteral("http://seldom.example/"), 0, false});
    }
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    QVERIFY(form.Config().HomePage.isEmpty());
    TBrowserTab *tab = form.CurrentTab();
    QVERIFY(tab && tab->Browser);
    QCOMPARE(int(tab->Kernel), int(KernelChromium));
    QTRY_COMPARE_WITH_TIMEOUT(tab->Browser->PageTitle(), QStringLiteral("起始页"), 20000);
    QCOMPARE(tab->Browser->Address(), QString::fromLatin1(StartPageAddress));
    const QString text = runJs(tab->Browser, QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(text.contains(QStringLiteral("<i>常去</i>")), qPrintable(text));
    QVERIFY2(text.indexOf(QStringLiteral("常去")) < text.indexOf(QStringLiteral("偶尔")), qPrintable(text));
    QCOMPARE(runJs(tab->Browser, QStringLiteral("document.getElementsByTagName('i').length")).toInt(), 0);

    // The service's fallback: the start page stays the first page, in the one tab.
    QTRY_VERIFY_WITH_TIMEOUT(!form.LabelAd->text().isEmpty(), 20000);
    QCOMPARE(form.ServiceHomeUrl, QString::fromLatin1(StartPageAddress));
    QStringList pages; // of the tabs with an engine (the template page has none)
    for (const auto &entry : form.TabMap) {
        if (const TEngine *engine = form.VisibleEngine(entry.second.get()))
            pages << engine->Address();
    }
    QCOMPARE(pages, QStringList{QString::fromLatin1(StartPageAddress)});

    form.AddressBar->SelectSearchEngine(1);
    // The page is made anew for each load.
    QSignalSpy loaded(webView(tab->Browser), &QWebEngineView::loadFinished);
    runJs(tab->Browser, QStringLiteral("location.reload()"));
    QVERIFY(loaded.wait(20000));
    runJs(tab->Browser, QStringLiteral("document.getElementById('text').value='北京 天气';"
                                       "document.getElementById('search').requestSubmit();"));
    QTRY_VERIFY_WITH_TIMEOUT(
        tab->Browser->Address().startsWith(SearchQueryAddress(1, QString()).prepend("http://")), 20000);
    QVERIFY(tab->Browser->Address().endsWith(QStringLiteral("%E5%8C%97%E4%BA%AC%20%E5%A4%A9%E6%B0%94")));
    // Neither the start page nor its address is a visit or a page to restore.
    QVERIFY(form.History->GetHistoryLike(QString::fromLatin1(InternalScheme)).isEmpty());
}

LUMETTA_ENGINE_TEST_MAIN(TestStartPage)
#include "test_start_page.moc"
