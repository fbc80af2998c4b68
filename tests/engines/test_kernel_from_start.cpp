// A host stored for the compatibility engine is fetched by that engine only, from the first
// request on; a parked Chromium engine gives its renderer back and comes back when needed.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

#include <QJsonObject>
#include <QWebEnginePage>

// Each test builds its own main window fixture so that it can choose how the first page arrives;
// only the site and the server live for the whole case.
class TestKernelFromStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void compatibilityHostNeverReachesChromium_data();
    void compatibilityHostNeverReachesChromium();
    void parkedChromiumGivesItsRendererBack();

private:
    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

// Writes the one page both tests load and starts the server once for every row, so each row must
// compare request counts from before its own start.
void TestKernelFromStart::initTestCase()
{
    QVERIFY(m_site.write(QStringLiteral("page.html"),
                         "<html><head><title>Old site</title></head><body>old site</body></html>"));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

// m_fixture is checked as well as its form, since a row can fail before creating the fixture;
// resetting it gives the next row a fresh main window.
void TestKernelFromStart::cleanup()
{
    if (m_fixture && m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// Each row's text is compared verbatim in the test, so a new row needs a matching branch there.
void TestKernelFromStart::compatibilityHostNeverReachesChromium_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("first page from the command line") << QStringLiteral("command line");
    QTest::newRow("first page is the home page") << QStringLiteral("home page");
    QTest::newRow("new tab") << QStringLiteral("new tab");
    // On the blank start tab these load in place: the tab changes engine before the fetch.
    QTest::newRow("favorite on the start tab") << QStringLiteral("favorite");
    QTest::newRow("home button on the start tab") << QStringLiteral("home button");
}

void TestKernelFromStart::compatibilityHostNeverReachesChromium()
{
    QFETCH(QString, how);
    // Spaces become dashes in the query, e.g. "new tab" gives page.html?new-tab, so every row has
    // its own URL and a kernel stored by one row cannot answer for another.
    const QString url = m_server->url(QStringLiteral("page.html?") + QString(how).replace(' ', '-'));
    // Only the home page row passes the URL in the entry keyed 3; the others leave it empty.
    m_fixture = std::make_unique<MainWindowFixture>(QList<QPair<int, QString>>{
        {13, QStringLiteral("0")}, {3, how == QLatin1String("home page") ? url : QString()}});
    {
        // Stored by an earlier run.
        TDb earlier;
        // The database is opened and written in its own scope, so earlier is destroyed before the
        // browser starts and reads the same data file.
        earlier.Open(ProgramFolder + QStringLiteral("dat/data.dat"));
        TDomainKernel(earlier).StoreKernel(url, KernelIe);
    }
    // Requests already logged belong to earlier rows; only those from here on are inspected.
    const int requestsBefore = m_server->requests().size();
    // Only the command line row starts the browser with the URL as its first page.
    QVERIFY(m_fixture->start(how == QLatin1String("command line") ? url : QString()));
    TFormMain &form = *m_fixture->form;
    if (how == QLatin1String("new tab"))
        form.OpenInNewTab(url, KernelChromium);
    if (how == QLatin1String("favorite"))
        form.OpenFavorite(url);
    if (how == QLatin1String("home button")) {
        form.ServiceHomeUrl = url;
        form.bsSkinSpeedButtonHomeClick();
    }

    TBrowserTab *tab = form.CurrentTab();
    QVERIFY(tab);
    // The tab counts as done only when loaded on the compatibility engine at the exact URL,
    // waiting up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(tab->Loaded && tab->WebBrowser && tab->WebBrowser->Address() == url, 20000);
    const QList<QJsonObject> requests = m_server->requests().mid(requestsBefore);
    int pageRequests = 0;
    // Every request since start must lack the Chromium user agent, whatever its path; a failure
    // reports that path.
    for (const QJsonObject &request : requests) {
        const QString agent = LocalHttpServer::userAgent(request);
        QVERIFY2(!agent.contains(QLatin1String("QtWebEngine")),
                 qPrintable(request.value(QStringLiteral("path")).toString()));
        // The bool adds 0 or 1, and startsWith lets the row's query string through.
        pageRequests +=
            request.value(QStringLiteral("path")).toString().startsWith(QLatin1String("/page.html"));
    }
    // At least one page request, so the agent check above cannot pass on an empty log.
    QVERIFY(pageRequests >= 1);
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    // A start tab that changed engine keeps its Chromium engine parked.
    QVERIFY(!tab->Browser || tab->Browser->Address() == QLatin1String("about:blank"));
}

// Loads the page in Chromium, switches the tab to IE and back; the Chromium engine must be
// discarded and on about:blank meanwhile, then the same object must be active on the page again.
void TestKernelFromStart::parkedChromiumGivesItsRendererBack()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    TFormMain &form = *m_fixture->form;
    const QString url = m_server->url(QStringLiteral("page.html?park"));
    TBrowserTab *tab = m_fixture->openAndWait(url, KernelChromium);
    QVERIFY(tab && tab->Browser);
    // A QPointer goes null if the engine is deleted, so a replaced engine shows up as a failed
    // comparison instead of a dangling pointer.
    QPointer<TChromiumEngine> chromium = tab->Browser;

    form.ImageKernelClick();
    QTRY_VERIFY_WITH_TIMEOUT(tab->Loaded && tab->WebBrowser && tab->WebBrowser->Address() == url, 20000);
    // Discarding is what gives the renderer back; up to 10 seconds are allowed for it.
    QTRY_COMPARE_WITH_TIMEOUT(webView(chromium)->page()->lifecycleState(),
                              QWebEnginePage::LifecycleState::Discarded, 10000);
    QCOMPARE(chromium->Address(), QStringLiteral("about:blank"));

    // Back to Chromium: the same engine, alive again, on the page.
    form.ImageKernelClick();
    // The same engine object, not a new one, must come back to the tab.
    QCOMPARE(tab->Browser, chromium);
    QTRY_VERIFY_WITH_TIMEOUT(tab->Loaded && chromium->Address() == url, 20000);
    // Loading the page again brings the discarded page back to the active state.
    QCOMPARE(webView(chromium)->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    QCOMPARE(chromium->PageTitle(), QStringLiteral("Old site"));
}

LUMETTA_TEST_APPLICATION_MAIN(TestKernelFromStart)
#include "test_kernel_from_start.moc"
