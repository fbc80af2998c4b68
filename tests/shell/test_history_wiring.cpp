// History in the running main window: visits from both engines, closed pages and their
// reopening, the history window, the page log with its restore bar, address-bar suggestions.
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/profile_slot.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/form_manage_history.h"
#include "browser/favorites_history/page_log.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/page_control.h"
#include "browser/store/history_text_indexer.h"
#include "common/messages.h"
#include "common/qrn_function.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_site.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Settings = QList<QPair<int, QString>>;

// Rows of sb_history for an address as {id, site_name, isclose}, oldest first, read on a
// connection of their own so they can be read after the window has closed its file.
QList<QStringList> historyOf(const QString &url)
{
    TDb reader;
    if (!reader.Open(ProgramFolder + QStringLiteral("dat/data.dat")))
        return {};
    const auto table = reader.Query(
        QStringLiteral("SELECT id, site_name, isclose FROM sb_history WHERE site_url = ? ORDER BY id"),
        {url});
    QList<QStringList> rows;
    for (bool more = table && table->Count() > 0; more; more = table->Next())
        rows.append({table->FieldAsString(0), table->FieldAsString(1), table->FieldAsString(2)});
    return rows;
}

// The list of the window in the slot, read after the window has closed its file.
QStringList loggedPages(int slot = 1)
{
    TDb reader;
    if (!reader.Open(ProgramFolder + QStringLiteral("dat/data.dat")))
        return {};
    QStringList urls;
    for (const TPageInfo &page : TPageLog(reader, slot).GetPages())
        urls.append(page.url);
    return urls;
}

// What a browser killed while it runs leaves behind: the lock of its profile slot, written by a
// process that no longer exists.
bool leaveLockOfKilledBrowser()
{
    const QString folder = GetLocalAppDataFolder() + QStringLiteral("Quorinza/");
    if (!QDir().mkpath(folder))
        return false;
    const QString lockFile = folder + QStringLiteral("profile.lock");
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockFile);
        lock.tryLock(0);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           QFileInfo::exists(lockFile);
}

} // namespace

class TestHistoryWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void visitIsRecordedAndClosingMarksIt_data();
    void visitIsRecordedAndClosingMarksIt();
    void reopenClosedTabsNewestFirst();
    void historyWindowOpensOnce_data();
    void historyWindowOpensOnce();
    void pageLogIsWrittenAtCloseAndRestored();
    void pageIsLoggedWhileItLoads();
    void restoreBarAtStart_data();
    void restoreBarAtStart();
    void restoreFromIeTabOpensFirstPageInNewTab();
    void pagesOfAKilledRunStayUntilAnswered();
    void secondWindowKeepsItsOwnPages();
    void passwordsInAddressesAreNotStored();
    void suggestionsComeFromHistory_data();
    void suggestionsComeFromHistory();
    void textIndexOfAnEarlierFileIsBuiltAfterTheFirstPage();

private:
    TFormMain &start(const Settings &extra = {}, const QStringList &logged = {},
                     const QString &commandLine = QString(), bool lastRunKilled = false);
    TBrowserTab *openAndWait(const QString &url, int kernel = KernelChromium);
    TPageControl *pages() const { return m_fixture->form->FrameBrowser1->PageControl1; }
    QString addressOfPage(int index) const;
    QString url(const char *page) const { return m_server->url(QLatin1String(page)); }

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestHistoryWiring::initTestCase()
{
    for (const char *page : {"a", "b", "c"}) {
        QVERIFY(m_site.write(QStringLiteral("%1.html").arg(QLatin1String(page)),
                             QStringLiteral("<html><head><title>Page %1</title></head><body>%1</body></html>")
                                 .arg(QString(QLatin1String(page)).toUpper())
                                 .toUtf8()));
    }
    // Long enough that a slow answer keeps it loading for the rest of a test.
    QVERIFY(m_site.write(QStringLiteral("long.html"),
                         "<html><body>" + QByteArray(200 * 1024, 'x') + "</body></html>"));
    QVERIFY(writeFavicon(m_site, Qt::blue));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

void TestHistoryWiring::cleanup()
{
    if (m_fixture && m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// Starts on a fresh data file with the given settings and page log; no home page, no
// default-browser question, and the last pages offered unless told otherwise.
TFormMain &TestHistoryWiring::start(const Settings &extra, const QStringList &logged,
                                    const QString &commandLine, bool lastRunKilled)
{
    Settings settings{{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("0")}};
    settings += extra;
    m_fixture = std::make_unique<MainWindowFixture>(settings);
    if (!logged.isEmpty()) {
        TDb setup;
        setup.Open(ProgramFolder + QStringLiteral("dat/data.dat"));
        TPageLog(setup).SavePages(logged);
    }
    if (lastRunKilled && !leaveLockOfKilledBrowser())
        qWarning("could not leave the lock of a killed browser");
    if (!m_fixture->start(commandLine))
        qWarning("the main window did not complete its start");
    return *m_fixture->form;
}

TBrowserTab *TestHistoryWiring::openAndWait(const QString &address, int kernel)
{
    TFormMain &form = *m_fixture->form;
    if (kernel == KernelIe)
        m_fixture->listForIe(address);
    form.OpenInNewTab(address, kernel);
    TBrowserTab *tab = form.FindTab(form.TabIdCounter);
    if (!QTest::qWaitFor([&] { return tab->Loaded && form.VisibleEngine(tab)->Address() == address; }, 15000))
        qWarning("tab did not finish loading");
    return tab;
}

QString TestHistoryWiring::addressOfPage(int index) const
{
    const TTabSheet *sheet = pages()->Page(index);
    const TBrowserTab *tab = sheet ? m_fixture->form->FindTab(sheet->Tag) : nullptr;
    TEngine *engine = tab ? m_fixture->form->VisibleEngine(tab) : nullptr;
    return engine ? engine->Address() : QString();
}

void TestHistoryWiring::visitIsRecordedAndClosingMarksIt_data()
{
    addKernelRows();
}

void TestHistoryWiring::visitIsRecordedAndClosingMarksIt()
{
    QFETCH(int, kernel);
    TFormMain &form = start();
    const QString a = url("a.html");
    TBrowserTab *tab = openAndWait(a, kernel);
    QCOMPARE(int(tab->Kernel), kernel);
    QTRY_COMPARE(tab->Sheet->Caption, QStringLiteral("Page A"));
    // Written a moment later, off the interface thread.
    QTRY_COMPARE(historyOf(a).size(), 1);
    const QList<QStringList> visits = historyOf(a);
    QCOMPARE(visits[0][2], QStringLiteral("0"));
    QCOMPARE(visits[0][1], QStringLiteral("Page A"));

    PostMessage(&form, WM_CLOSE_TAB, pages()->IndexOf(tab->Sheet));
    QTRY_COMPARE(pages()->PageCount(), 3);
    // The same day's row becomes the closed row; no second row appears.
    const QList<QStringList> closed = historyOf(a);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0], visits[0][0]);
    QCOMPARE(closed[0][2], QStringLiteral("1"));

    // Closing the last tab closes the window and records nothing.
    const QString b = url("b.html");
    form.NavigateCurrentTab(b);
    QTRY_COMPARE(historyOf(b).size(), 1);
    PostMessage(&form, WM_CLOSE_TAB, 1);
    QTRY_VERIFY(form.Closing);
    QCOMPARE(historyOf(b).value(0).value(2), QStringLiteral("0"));
}

void TestHistoryWiring::reopenClosedTabsNewestFirst()
{
    TFormMain &form = start();
    // One second per reading of the clock, so the closes have distinct times.
    const auto tick = std::make_shared<int>(0);
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    form.History->Now = [tick, noon] { return noon.addSecs((*tick)++); };
    const QStringList addresses{url("a.html"), url("b.html"), url("c.html")};
    for (const QString &address : addresses)
        QVERIFY(openAndWait(address)->Loaded);
    for (int n = 0; n < addresses.size(); ++n) {
        PostMessage(&form, WM_CLOSE_TAB, 2); // the first page tab after the start tab
        QTRY_COMPARE(pages()->PageCount(), 5 - n);
    }
    QCOMPARE(pages()->PageCount(), 3);

    for (int n = 0; n < 4; ++n)
        pressCtrlShortcut(form.FrameBrowser1->EditUrl, Qt::Key_T, Qt::ShiftModifier);
    // Three pages were closed: the fourth press finds nothing more.
    QCOMPARE(pages()->PageCount(), 6);
    QTRY_COMPARE(addressOfPage(2), addresses[2]);
    QTRY_COMPARE(addressOfPage(3), addresses[1]);
    QTRY_COMPARE(addressOfPage(4), addresses[0]);
}

void TestHistoryWiring::historyWindowOpensOnce_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Ctrl+H") << false;
    QTest::newRow("menu item") << true;
}

void TestHistoryWiring::historyWindowOpensOnce()
{
    QFETCH(bool, viaMenu);
    TFormMain &form = start();
    const QString a = url("a.html");
    openAndWait(a);
    QTRY_COMPARE(historyOf(a).size(), 1);
    QString caption;
    QStringList listed;
    int windows = 0;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        auto *window = qobject_cast<TFormManageHistory *>(QApplication::activeModalWidget());
        auto *list = window ? window->findChild<QTreeWidget *>() : nullptr;
        if (!list || list->topLevelItemCount() == 0)
            return;
        answer.stop();
        caption = window->windowTitle();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            listed.append(list->topLevelItem(row)->text(2));
        // A second request while the window is open makes no second window.
        form.bsSkinPopupMenuBrowser1->NPopViewHistory->trigger();
        windows = form.findChildren<TFormManageHistory *>().size();
        window->reject();
    });
    answer.start();
    if (viaMenu)
        form.bsSkinPopupMenuBrowser1->NPopViewHistory->trigger();
    else
        pressCtrlShortcut(form.FrameBrowser1->EditUrl, Qt::Key_H);
    QCOMPARE(caption, QStringLiteral("浏览历史管理"));
    QVERIFY2(listed.contains(a), qPrintable(listed.join(QLatin1Char(' '))));
    QCOMPARE(windows, 1);
}

void TestHistoryWiring::pageLogIsWrittenAtCloseAndRestored()
{
    TFormMain &first = start();
    const QStringList addresses{url("a.html"), url("b.html"), url("c.html")};
    // The start tab stays blank and is not logged, nor is about:blank in capitals or the
    // options page (their strip records as the address events and the options tab write them).
    for (const QString &address : addresses)
        openAndWait(address);
    openAndWait(QStringLiteral("about:blank"))->Sheet->Strip.Address = QStringLiteral("ABOUT:Blank");
    TTabStripRecord &options = openAndWait(QStringLiteral("about:blank"))->Sheet->Strip;
    options.OptionsFlag = 1;
    options.Address = QStringLiteral("about:config");
    QVERIFY(first.close());
    QCOMPARE(loggedPages(), addresses);
    m_fixture->form.reset();

    QVERIFY(m_fixture->start());
    TFormMain &next = *m_fixture->form;
    QVERIFY(next.PanelConfirm->isVisible());
    QCOMPARE(next.LabelConfirm->text(), QStringLiteral("是否恢复上次访问记录？"));
    QCOMPARE(next.bsSkinButtonYes->text(), QStringLiteral("是"));
    QCOMPARE(next.bsSkinButtonNo->text(), QStringLiteral("否"));
    TBrowserTab *current = next.CurrentTab();
    QTest::mouseClick(next.bsSkinButtonYes, Qt::LeftButton);
    QVERIFY(!next.PanelConfirm->isVisible());
    // The first page replaces the current tab; the others follow in new tabs, in log order.
    QCOMPARE(pages()->PageCount(), 5);
    QCOMPARE(pages()->Page(1)->Tag, current->Sheet->Tag);
    for (int n = 0; n < addresses.size(); ++n)
        QTRY_COMPARE(addressOfPage(n + 1), addresses[n]);
    // Answering does not clear the log.
    QCOMPARE(next.PageLog->GetPageCount(), 3);
}

// A page is in the log from the moment its tab opens: a crash while it still loads offers it again.
void TestHistoryWiring::pageIsLoggedWhileItLoads()
{
    TFormMain &form = start();
    // The compatibility engine names its page's address only once the document is complete.
    const QString loading = url("long.html?slow=60000");
    m_fixture->listForIe(loading);
    form.OpenInNewTab(loading, KernelIe);
    TBrowserTab *tab = form.FindTab(form.TabIdCounter);
    QVERIFY(tab && tab->Kernel == KernelIe);
    QTRY_COMPARE_WITH_TIMEOUT(loggedPages(), QStringList{loading}, 15000);
    QVERIFY(!tab->Loaded);
}

void TestHistoryWiring::restoreBarAtStart_data()
{
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<bool>("logFilled");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("lastRunKilled");
    QTest::addColumn<bool>("barShown");
    QTest::newRow("last pages, log filled") << "0" << true << false << false << true;
    QTest::newRow("last pages, log empty") << "0" << false << false << false << false;
    QTest::newRow("home page") << "1" << true << false << false << false;
    QTest::newRow("address on the command line") << "0" << true << true << false << false;
    // After a crash the pages of that run are offered, whatever the setting and the command line.
    QTest::newRow("home page, last run killed") << "1" << true << false << true << true;
    QTest::newRow("address on the command line, last run killed") << "1" << true << true << true << true;
    QTest::newRow("home page, last run killed, log empty") << "1" << false << false << true << false;
}

void TestHistoryWiring::restoreBarAtStart()
{
    QFETCH(QString, startPage);
    QFETCH(bool, logFilled);
    QFETCH(bool, commandLine);
    QFETCH(bool, lastRunKilled);
    QFETCH(bool, barShown);
    const QStringList logged = logFilled ? QStringList{url("a.html"), url("b.html")} : QStringList();
    const QString given = commandLine ? url("c.html") : QString();
    TFormMain &form = start({{2, startPage}}, logged, given, lastRunKilled);
    QCOMPARE(form.PanelConfirm->isVisible(), barShown);
    QCOMPARE(pages()->PageCount(), 3);
    if (commandLine)
        QTRY_COMPARE(addressOfPage(1), given);
    if (barShown) {
        // While the offer is open, the log keeps the pages it offers.
        QCOMPARE(form.PageLog->GetPageCount(), logged.size());
    } else {
        // Nothing to offer: the log follows this run's open pages.
        QTRY_COMPARE(form.PageLog->GetPageCount(), commandLine ? 1 : 0);
    }
}

void TestHistoryWiring::restoreFromIeTabOpensFirstPageInNewTab()
{
    const QStringList logged{url("a.html"), url("b.html")};
    TFormMain &form = start({}, logged);
    QVERIFY(form.PanelConfirm->isVisible());
    // The tab keeps its Chromium engine, parked and hidden, behind the IE one.
    form.ImageKernelClick();
    TBrowserTab *current = form.CurrentTab();
    QCOMPARE(int(current->Kernel), int(KernelIe));
    QVERIFY(current->Browser);

    QTest::mouseClick(form.bsSkinButtonYes, Qt::LeftButton);
    QCOMPARE(pages()->PageCount(), 5);
    QTRY_COMPARE(addressOfPage(2), logged[0]);
    QTRY_COMPARE(addressOfPage(3), logged[1]);
    QCOMPARE(current->Browser->Address(), QStringLiteral("about:blank"));
}

// Closing without an answer keeps the killed run's pages for a later offer; an answered offer
// lets the close write the open pages as usual.
void TestHistoryWiring::pagesOfAKilledRunStayUntilAnswered()
{
    const QStringList killedRun{url("a.html"), url("b.html")};
    TFormMain &form = start({{2, QStringLiteral("1")}}, killedRun, QString(), true);
    QVERIFY(form.PanelConfirm->isVisible());
    openAndWait(url("c.html"));
    QVERIFY(form.close());
    QCOMPARE(loggedPages(), killedRun);
    m_fixture->form.reset();

    TFormMain &answered = start({{2, QStringLiteral("1")}}, killedRun, QString(), true);
    QTest::mouseClick(answered.bsSkinButtonNo, Qt::LeftButton);
    openAndWait(url("c.html"));
    QVERIFY(answered.close());
    QCOMPARE(loggedPages(), QStringList{url("c.html")});
}

// A second window, started while the first runs (its process holds the first slot), offers only
// the pages of a window that ended, and its close leaves the first window's list alone.
void TestHistoryWiring::secondWindowKeepsItsOwnPages()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        Settings{{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("0")}});
    {
        TDb setup;
        QVERIFY(setup.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        QVERIFY(TPageLog(setup, 1).SavePages({url("a.html")}));
        QVERIFY(TPageLog(setup, 3).SavePages({url("b.html")}));
    }
    const TProfileSlot firstWindow(GetLocalAppDataFolder() + QStringLiteral("Quorinza/"), ProgramFolder);
    QCOMPARE(firstWindow.Number(), 1);
    MessageBoxes notices; // this window's own profile is announced
    QVERIFY(m_fixture->start());
    TFormMain &form = *m_fixture->form;
    QVERIFY(form.PanelConfirm->isVisible());
    QTest::mouseClick(form.bsSkinButtonYes, Qt::LeftButton);
    QTRY_COMPARE(form.VisibleEngine(form.CurrentTab())->Address(), url("b.html"));
    QCOMPARE(pages()->PageCount(), 3);
    QVERIFY(form.close());
    m_fixture->form.reset();

    QCOMPARE(loggedPages(1), QStringList{url("a.html")});
    QCOMPARE(loggedPages(2), QStringList{url("b.html")});
    QVERIFY(loggedPages(3).isEmpty());
    QCOMPARE(notices.texts.size(), 1);
}

// An address with a user name and password is stored and shown without them; the engine still
// signs in with what was typed.
void TestHistoryWiring::passwordsInAddressesAreNotStored()
{
    TFormMain &form = start({{2, QStringLiteral("1")}});
    const QString bare = url("a.html");
    QString typed = bare;
    typed.replace(QLatin1String("http://"), QLatin1String("http://someone:secret%21pw@"));
    form.NavigateCurrentTab(typed);
    TBrowserTab *tab = form.CurrentTab();
    QTRY_COMPARE_WITH_TIMEOUT(tab->Sheet->Caption, QStringLiteral("Page A"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(historyOf(bare).size(), 1, 15000);
    QVERIFY(!form.FrameBrowser1->EditUrl->text().contains(QLatin1String("secret")));
    // The user's switch lists the page's host for the compatibility engine.
    form.ImageKernelClick();
    QCOMPARE(form.DomainKernel->FindKernel(typed).Domain, UrlHost(bare));
    QVERIFY(form.close());
    QCOMPARE(loggedPages(), QStringList{bare});

    TDb reader;
    QVERIFY(reader.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
    for (const char *column :
         {"site_url FROM sb_history", "url FROM sb_page_log", "domain FROM sb_domain_kernel"}) {
        const auto rows = reader.Query(QStringLiteral("SELECT ") + QLatin1String(column));
        QVERIFY(rows);
        for (bool more = rows->Count() > 0; more; more = rows->Next())
            QVERIFY2(!rows->FieldAsString(0).contains(QLatin1String("someone")), column);
    }
}

void TestHistoryWiring::suggestionsComeFromHistory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("more than six matches: the six newest")
        << "match" << QStringList{"http://match-8.test/", "http://match-7.test/", "http://match-6.test/",
                                  "http://match-5.test/", "http://match-4.test/", "http://match-3.test/"};
    QTest::newRow("one match") << "match-2" << QStringList{"http://match-2.test/"};
    QTest::newRow("no match") << "nothing" << QStringList();
    QTest::newRow("chinese in a title or an encoded address")
        << QString::fromUtf8("你好")
        << QStringList{"http://greeting.test/?q=%E4%BD%A0%E5%A5%BD", "http://title.test/"};
    QTest::newRow("chinese nowhere") << QString::fromUtf8("天气") << QStringList();
}

// Typed as a user types: ASCII by keys, Chinese through the input method.
void TestHistoryWiring::suggestionsComeFromHistory()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TFormMain &form = start();
    for (int n = 1; n <= 8; ++n) {
        form.History->AddHistory({QString(), QStringLiteral("m%1").arg(n),
                                  QStringLiteral("http://match-%1.test/").arg(n), 0, false});
        form.History->AddHistory({QString(), QStringLiteral("o%1").arg(n),
                                  QStringLiteral("http://other-%1.test/").arg(n), 0, false});
    }
    form.History->AddHistory(
        {QString(), QString::fromUtf8("世界你好 - 问候"), "http://title.test/", 0, false});
    form.History->AddHistory({QString(), "Search", "http://greeting.test/?q=%E4%BD%A0%E5%A5%BD", 0, false});
    QLineEdit *edit = form.FrameBrowser1->EditUrl;
    QListWidget *dropDown = form.bsSkinListBoxHistory;
    // An earlier text's list, which the new text must replace.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("test"));
    QTRY_COMPARE(dropDown->count(), 6);
    edit->clear();
    if (typed.at(0).unicode() < 0x80) {
        QTest::keyClicks(edit, typed);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(edit, &commit);
    }

    const auto listed = [dropDown] {
        QStringList rows;
        for (int row = 0; row < dropDown->count(); ++row)
            rows.append(dropDown->item(row)->text());
        return rows;
    };
    // The suggestions are found off the interface thread and shown when they arrive.
    QTRY_COMPARE(listed(), expected);
    QVERIFY(dropDown->isVisible());
}

// A data file of a build before the text index: the first page opens, then the index is completed
// in the background and finds the older rows.
void TestHistoryWiring::textIndexOfAnEarlierFileIsBuiltAfterTheFirstPage()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        Settings{{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("0")}});
    {
        TDb earlier;
        QVERIFY(earlier.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        QVERIFY(earlier.Execute(QStringLiteral("DROP TRIGGER sb_history_text_insert")));
        QVERIFY(earlier.Execute(QStringLiteral("DROP TABLE sb_history_text")));
        QVERIFY(earlier.Execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO sb_history (site_name, site_url, create_time, isclose) "
                           "SELECT 'Earlier', 'http://earlier.test/' || i || '/', 0, 0 FROM n")));
    }
    QVERIFY(m_fixture->start(url("a.html")));
    TFormMain &form = *m_fixture->form;
    QTRY_VERIFY_WITH_TIMEOUT(form.HistoryTextIndexer, 20000);
    TBrowserTab *first = form.CurrentTab();
    QVERIFY(first && first->Loaded);
    QTRY_VERIFY_WITH_TIMEOUT(form.HistoryTextIndexer->Figures().ended, 60000);
    QVERIFY(form.HistoryTextIndexer->Figures().complete);
    const QList<THistoryInfo> found = form.History->GetHistoryLike(QStringLiteral("earlier.test/17/"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].site_url, QStringLiteral("http://earlier.test/17/"));
}

LUMETTA_ENGINE_TEST_MAIN(TestHistoryWiring)
#include "test_history_wiring.moc"
