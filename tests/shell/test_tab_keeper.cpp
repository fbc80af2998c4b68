// Tabs the user does not look at: frozen after a while, discarded when memory runs over its
// budget, and back as they were when shown; in both engines, on pages of a local server.
#include "browser/engines/browser_tab.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/page_control.h"
#include "browser/shell/tab_keeper.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

namespace
{
// Ten minutes on the keeper's clock. Tests set Limits.FreezeAfterMs to this value and move m_now
// across it by hand, so no real time has to pass.
constexpr qint64 kFreezeAfterMs = 10 * 60 * 1000;

TEngine *engineOf(TFormMain &form, TBrowserTab *tab)
{
    // Asks the form which engine it shows for the tab. Tests compare that engine's Lifecycle()
    // with the TLifecycle state they expect.
    return form.VisibleEngine(tab);
}

QVariant runScript(TEngine *engine, const QString &script)
{
    // Chooses the runJs overload from the engine's dynamic type, so one test body can run scripts
    // in either kernel.
    if (auto *chromium = dynamic_cast<TChromiumEngine *>(engine))
        return runJs(chromium, script);
    return runJs(dynamic_cast<TIeEngine *>(engine), script);
}
} // namespace

// QtTest case whose three tests each run once for every kernel row from addKernelRows. Each test
// gets a new main window in init and loses it in cleanup. The site and the local server last for
// the whole case.
class TestTabKeeper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // The data functions share one kernel column, which each test reads with QFETCH as `kernel`.
    void unseenTabStopsItsTimersUntilShown_data() { addKernelRows(); }
    void unseenTabStopsItsTimersUntilShown();
    void discardedTabComesBackWhereItWasLeft_data() { addKernelRows(); }
    void discardedTabComesBackWhereItWasLeft();
    void overBudgetTheLeastRecentlySeenGoFirstAndProtectedTabsStay_data() { addKernelRows(); }
    void overBudgetTheLeastRecentlySeenGoFirstAndProtectedTabsStay();

private:
    // The tab strip of the first browser frame. clickTab looks up a tab's index in it to know
    // where to click.
    TPageControl *pages() const { return m_fixture->form->FrameBrowser1->PageControl1; }
    // Opens url as a new current tab at the keeper's time `at`.
    TBrowserTab *open(const QString &path, int kernel, qint64 at);
    // Clicks the tab in the tab strip, as the user does.
    void clickTab(TBrowserTab *tab);
    // Counts how many times the server was asked for tick.txt on behalf of one tab. The count only
    // grows, so tests compare it with earlier readings.
    int ticks(const QString &tab) const;

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
    TTabKeeper *m_keeper = nullptr;
    // The keeper's clock. init installs it as TTabKeeper::Now, and open() sets it so that each tab
    // is opened at a chosen time.
    qint64 m_now = 0;
    // The memory use the keeper sees. In the last test a Check discards nothing when this equals
    // Limits.MemoryBudgetKiB and discards when it is one KiB above.
    qint64 m_memoryKiB = 0;
};

void TestTabKeeper::initTestCase()
{
    // Each tick asks the server for a new address: the server sees every run of the timer.
    QVERIFY(m_site.write(QStringLiteral("ticking.html"),
                         "<html><head><title>Ticking</title><script>"
                         "var n = 0, tab = location.search.slice(1);"
                         "setInterval(function () { new Image().src = 'tick.txt?' + tab + '&' + n++; }, 30);"
                         "</script></head><body>ticking</body></html>"));
    // tick.txt only has to exist so the image requests succeed. ticks() counts those requests in
    // the server's request log and ignores their answers.
    QVERIFY(m_site.write(QStringLiteral("tick.txt"), "tick"));
    QVERIFY(m_site.write(QStringLiteral("one.html"),
                         "<html><head><title>Page one</title></head><body>one</body></html>"));
    // long.html is 6000px tall, so scrolling to 1500 is possible. Its input gives the protection
    // test a field to type into.
    QVERIFY(m_site.write(QStringLiteral("long.html"), "<html><head><title>Long page</title></head><body>"
                                                      "<input id='q' style='width:300px;height:40px'>"
                                                      "<div style='height:6000px'>long</div></body></html>"));
    // The server starts once, after the pages are written, and serves the site's folder for every
    // test.
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

// Each test starts with a new window and keeper. Now and MemoryKiB are replaced with lambdas over
// the test's fields, so Check() decides only from values the test has set.
void TestTabKeeper::init()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    m_keeper = m_fixture->form->TabKeeper;
    m_now = 0;
    m_memoryKiB = 0;
    // The times passed to open() reach the keeper only through this lambda.
    m_keeper->Now = [this] { return m_now; };
    m_keeper->MemoryKiB = [this] { return m_memoryKiB; };
    m_keeper->Limits.FreezeAfterMs = kFreezeAfterMs;
    m_keeper->Limits.MemoryBudgetKiB = 1024 * 1024;
}

void TestTabKeeper::cleanup()
{
    // Closes the form only if it still exists, then destroys the fixture so the next init starts
    // from nothing.
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

TBrowserTab *TestTabKeeper::open(const QString &path, int kernel, qint64 at)
{
    m_now = at;
    return m_fixture->openAndWait(m_server->url(path), kernel);
}

void TestTabKeeper::clickTab(TBrowserTab *tab)
{
    const int index = pages()->IndexOf(tab->Sheet);
    // Clicks 10px to the right of the tab's left edge and halfway down the strip, so the click
    // lands on that tab.
    QTest::mouseClick(pages(), Qt::LeftButton, {},
                      QPoint(pages()->TabLeft(index) + 10, TPageControl::TabHeight / 2));
    // Fails the test at once if the click did not make the tab current.
    QCOMPARE(m_fixture->form->CurrentTab(), tab);
}

int TestTabKeeper::ticks(const QString &tab) const
{
    int count = 0;
    // Matches "/tick.txt?<tab>&" including the '&'. A tab whose name is the start of another name,
    // such as "left" and "leftover", therefore counts only its own requests. The bool from
    // startsWith adds 0 or 1.
    for (const QJsonObject &request : m_server->requests())
        count += request.value(QStringLiteral("path"))
                     .toString()
                     .startsWith(QStringLiteral("/tick.txt?") + tab + QLatin1Char('&'));
    return count;
}

void TestTabKeeper::unseenTabStopsItsTimersUntilShown()
{
    QFETCH(int, kernel);
    TFormMain &form = *m_fixture->form;
    // Both tabs open at time 0. The left tab stops being current when the second tab opens.
    TBrowserTab *left = open(QStringLiteral("ticking.html?left"), kernel, 0);
    // Waits for a first tick so the page's timer is known to be running before the tab is hidden.
    QTRY_VERIFY(ticks(QStringLiteral("left")) > 0);
    TBrowserTab *shown = open(QStringLiteral("ticking.html?shown"), kernel, 0);
    TEngine *engine = engineOf(form, left);

    // One millisecond short of the limit the hidden tab stays active. At exactly the limit it
    // freezes, so the limit counts as reached.
    m_now = kFreezeAfterMs - 1;
    m_keeper->Check();
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Active));
    m_now = kFreezeAfterMs;
    m_keeper->Check();
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Frozen));
    // The shown tab was opened at the same time 0, yet it stays active.
    QCOMPARE(int(engineOf(form, shown)->Lifecycle()), int(TLifecycle::Active));

    // Ticks already on their way when it froze still arrive, however late: the left tab counts as
    // still once the shown one has ticked three times without it. A tab that kept ticking never is.
    int leftFrozen = ticks(QStringLiteral("left"));
    int shownSinceLeft = ticks(QStringLiteral("shown"));
    // leftFrozen and shownSinceLeft are reset whenever a late left tick arrives, so the condition
    // needs three shown ticks after the last left tick, within 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const int leftNow = ticks(QStringLiteral("left"));
                                 if (leftNow != leftFrozen) {
                                     leftFrozen = leftNow;
                                     shownSinceLeft = ticks(QStringLiteral("shown"));
                                 }
                                 return ticks(QStringLiteral("shown")) >= shownSinceLeft + 3;
                             }()),
                             30000);
    const int shownFrozen = ticks(QStringLiteral("shown"));
    // Ten more shown ticks, about 300 ms at the page's 30 ms interval, give a timer that still ran
    // time to show up.
    QTRY_VERIFY(ticks(QStringLiteral("shown")) >= shownFrozen + 10);
    // During those ten ticks the left count must not have moved at all.
    QCOMPARE(ticks(QStringLiteral("left")), leftFrozen);

    clickTab(left);
    // Clicking the tab thaws it at once. The same engine object is checked, so freezing kept the
    // engine.
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Active));
    // New ticks show that the page's own timer runs again.
    QTRY_VERIFY(ticks(QStringLiteral("left")) > leftFrozen);
}

void TestTabKeeper::discardedTabComesBackWhereItWasLeft()
{
    QFETCH(int, kernel);
    TFormMain &form = *m_fixture->form;
    // The tab that exists before the test opens any. Nothing here opens it at a time, so it counts
    // as the least recently seen.
    TBrowserTab *start = form.CurrentTab();
    // Opened at time 1, then navigated in place to long.html, so its history holds one.html
    // followed by long.html.
    TBrowserTab *left = open(QStringLiteral("one.html"), kernel, 1);
    TEngine *engine = engineOf(form, left);
    form.NavigateCurrentTab(m_server->url(QStringLiteral("long.html")));
    QTRY_COMPARE(left->Sheet->Caption, QStringLiteral("Long page"));
    // Waits for both the caption and Loaded, so the scroll happens on the finished page.
    QTRY_VERIFY(left->Loaded);
    runScript(engine, QStringLiteral("scrollTo(0, 1500)"));
    // Confirms the scroll before the tab is hidden, so the position that comes back is the one it
    // was left at.
    QTRY_COMPARE(runScript(engine, QStringLiteral("scrollY")).toInt(), 1500);
    // A third tab, opened at time 2, becomes current and hides the left tab.
    open(QStringLiteral("one.html"), kernel, 2);

    // The start tab, left first, goes first.
    m_memoryKiB = m_keeper->Limits.MemoryBudgetKiB + 1;
    // Each Check here discards a single tab: first the start tab, while the left tab stays active
    // until the next call.
    m_keeper->Check();
    QCOMPARE(int(engineOf(form, start)->Lifecycle()), int(TLifecycle::Discarded));
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Active));
    m_keeper->Check();
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Discarded));
    // The discarded tab keeps its address and its caption, so the strip still names the page.
    QCOMPARE(engine->Address(), m_server->url(QStringLiteral("long.html")));
    QCOMPARE(left->Sheet->Caption, QStringLiteral("Long page"));

    clickTab(left);
    QCOMPARE(int(engine->Lifecycle()), int(TLifecycle::Active));
    QTRY_COMPARE(runScript(engine, QStringLiteral("document.title")).toString(), QStringLiteral("Long page"));
    // The scroll position returns as well as the page.
    QTRY_COMPARE(runScript(engine, QStringLiteral("scrollY")).toInt(), 1500);
    // The engine kept the way back.
    engine->GoBack();
    QTRY_COMPARE(engine->Address(), m_server->url(QStringLiteral("one.html")));
}

void TestTabKeeper::overBudgetTheLeastRecentlySeenGoFirstAndProtectedTabsStay()
{
    QFETCH(int, kernel);
    TFormMain &form = *m_fixture->form;
    TBrowserTab *start = form.CurrentTab();
    // Opened at time 1. Once "abc" is typed, the engine reports MustStayLoaded, and that keeps the
    // tab from being discarded below.
    TBrowserTab *typedInto = open(QStringLiteral("long.html"), kernel, 1);
    TEngine *typedEngine = engineOf(form, typedInto);
    runScript(typedEngine, QStringLiteral("document.getElementById('q').focus()"));
    // Keyboard focus goes to the view, so that keyClicks reaches the page's focused input.
    typedEngine->View()->setFocus();
    QTest::keyClicks(inputWidget(typedEngine->View()), QStringLiteral("abc"));
    QTRY_COMPARE(runScript(typedEngine, QStringLiteral("document.getElementById('q').value")).toString(),
                 QStringLiteral("abc"));
    QTRY_VERIFY(typedEngine->MustStayLoaded());
    TBrowserTab *downloading = open(QStringLiteral("one.html?download"), kernel, 2);
    // Pinning a download to this tab's view is the second kind of protection.
    form.PinForDownload(engineOf(form, downloading)->View(), m_server->url(QStringLiteral("file.bin")));
    TBrowserTab *older = open(QStringLiteral("one.html?older"), kernel, 3);
    TBrowserTab *newer = open(QStringLiteral("one.html?newer"), kernel, 4);
    TBrowserTab *shown = open(QStringLiteral("one.html?shown"), kernel, 5);

    // Time 6 is after every open, so the shown tab is also the most recently seen.
    m_now = 6;
    m_memoryKiB = m_keeper->Limits.MemoryBudgetKiB; // at the budget: nothing goes
    m_keeper->Check();
    for (TBrowserTab *tab : {start, typedInto, downloading, older, newer, shown})
        QCOMPARE(int(engineOf(form, tab)->Lifecycle()), int(TLifecycle::Active));

    // Least recently seen first: the start tab, then the older, then the newer page.
    m_memoryKiB = m_keeper->Limits.MemoryBudgetKiB + 1;
    // Checks run in order of the times given to open(): start (no time), then older at 3, then
    // newer at 4. The protected tabs at 1 and 2 are passed over despite being older.
    m_keeper->Check();
    QCOMPARE(int(engineOf(form, start)->Lifecycle()), int(TLifecycle::Discarded));
    QCOMPARE(int(engineOf(form, older)->Lifecycle()), int(TLifecycle::Active));
    m_keeper->Check();
    QCOMPARE(int(engineOf(form, older)->Lifecycle()), int(TLifecycle::Discarded));
    QCOMPARE(int(engineOf(form, newer)->Lifecycle()), int(TLifecycle::Active));
    m_keeper->Check();
    QCOMPARE(int(engineOf(form, newer)->Lifecycle()), int(TLifecycle::Discarded));
    // A fourth Check, with only protected tabs and the current tab left, discards nothing.
    m_keeper->Check();
    for (TBrowserTab *tab : {typedInto, downloading, shown})
        QCOMPARE(int(engineOf(form, tab)->Lifecycle()), int(TLifecycle::Active));
}

LUMETTA_ENGINE_TEST_MAIN(TestTabKeeper)
#include "test_tab_keeper.moc"
