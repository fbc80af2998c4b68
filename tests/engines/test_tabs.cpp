/*
 * Qt Test suite that drives the main browser window through a MainWindowFixture and checks its
 * tabs: which engine a new tab gets, switching engines, closing tabs, tab widths and cut captions,
 * opening behind the current tab, input in both engines, refitting on resize and dropped files.
 * initTestCase writes two pages and serves them from one LocalHttpServer that all tests share.
 * init builds a fresh fixture before each test and cleanup closes and destroys it, so every test
 * starts with three pages in the page control. Kernel 0 is the Chromium engine (tab->Browser) and
 * 1 the IE engine (tab->WebBrowser). Asynchronous loads are awaited with the QTRY macros.
 */
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/icons.h"
#include "browser/shell/page_control.h"
#include "common/messages.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/page_pointer.h"
#include "tests/support/test_site.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolButton>

namespace
{

// Counts only engines that are direct children of the sheet. Two engine switches there and back
// must leave exactly one engine of each kind, which shows that engines are reused rather than made
// again.
int countEngines(TTabSheet *sheet, bool chromium)
{
    return chromium ? sheet->findChildren<TChromiumEngine *>(QString(), Qt::FindDirectChildrenOnly).size()
                    : sheet->findChildren<TIeEngine *>(QString(), Qt::FindDirectChildrenOnly).size();
}

} // namespace

class TestTabs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void kernelRuleOfNewTabs_data();
    void kernelRuleOfNewTabs();
    void switchingCreatesEachEngineOnceAndCarriesTheAddress();
    void kernelChoiceSurvivesRestart();
    void aLocalPageStaysInChromium();
    void closingPicksTheNeighbour_data();
    void closingPicksTheNeighbour();
    void closingTheOnlyTabClosesTheWindow();
    void tabsShrinkAndCaptionsAreCut();
    void ctrlHeldOpensInBackground();
    void typingAndClickingWorkInBothEngines_data();
    void typingAndClickingWorkInBothEngines();
    void resizeRefitsTheVisibleEngine();
    void droppedFileOpensInNewTab();

private:
    // Valid only while m_fixture->form exists; cleanup and kernelChoiceSurvivesRestart reset it.
    TPageControl *pages() const { return m_fixture->form->FrameBrowser1->PageControl1; }

    TestSite m_site;
    // Made once in initTestCase and kept for the whole run, while m_fixture is rebuilt for every
    // test.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestTabs::initTestCase()
{
    // The large link "next" and the sized input "q" give typingAndClickingWorkInBothEngines a
    // target to type into and a target to click.
    QVERIFY(m_site.write(QStringLiteral("one.html"),
                         "<html><head><title>Page one</title></head><body>"
                         "<a id='next' href='two.html' style='font-size:40px'>next</a><br>"
                         "<input id='q' style='width:300px;height:40px'></body></html>"));
    QVERIFY(m_site.write(QStringLiteral("two.html"),
                         "<html><head><title>Page two</title></head><body>two</body></html>"));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    // A failure in initTestCase makes Qt Test skip every test, which all need this server.
    QVERIFY(m_server->isRunning());
}

void TestTabs::init()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    // Page counts later in this file, such as 4 after one open or 6 after three, are this 3 plus
    // the tabs each test opens.
    QCOMPARE(pages()->PageCount(), 3);
}

void TestTabs::cleanup()
{
    // The form may already be gone, because kernelChoiceSurvivesRestart resets it itself.
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

void TestTabs::kernelRuleOfNewTabs_data()
{
    QTest::addColumn<int>("stored"); // -1: host not in the table
    QTest::addColumn<int>("requested");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<int>("expectedKernel");
    QTest::addColumn<int>("expectedStored"); // -1: nothing stored
    // A stored IE entry wins even with no request, and the entry stays.
    QTest::newRow("stored IE, no preference -> IE") << 1 << 0 << false << 1 << 1;
    // Only the user's switch lists a host: asking for IE does not.
    QTest::newRow("stored Chromium, IE asked -> Chromium, kept") << 0 << 1 << false << 0 << 0;
    // Asking for IE alone never puts a host in the table, so the tab opens in Chromium.
    QTest::newRow("unknown host, IE asked -> Chromium, nothing stored") << -1 << 1 << false << 0 << -1;
    QTest::newRow("unknown host -> Chromium, nothing stored") << -1 << 0 << false << 0 << -1;
    // The blank case opens about:blank in Chromium and stores nothing.
    QTest::newRow("blank -> about:blank, nothing stored") << -1 << 0 << true << 0 << -1;
}

void TestTabs::kernelRuleOfNewTabs()
{
    QFETCH(int, stored);
    QFETCH(int, requested);
    QFETCH(bool, blank);
    QFETCH(int, expectedKernel);
    QFETCH(int, expectedStored);
    TFormMain &form = *m_fixture->form;
    // An address of three blanks is the blank case; the tab must then show about:blank.
    const QString url = blank ? QStringLiteral("   ") : m_server->url(QStringLiteral("one.html"));
    // With stored = -1 nothing is written, so the host is missing from the table.
    if (stored >= 0)
        form.DomainKernel->StoreKernel(url, quint8(stored));

    form.OpenInNewTab(url, requested);
    // The test takes TabIdCounter as the id of the tab just opened.
    TBrowserTab *tab = form.FindTab(form.TabIdCounter);
    QVERIFY(tab);
    // A real engine loads the page asynchronously, so the wait is up to 15 s.
    QTRY_VERIFY_WITH_TIMEOUT(tab->Loaded, 15000);
    QCOMPARE(int(tab->Kernel), expectedKernel);
    QCOMPARE(form.CurrentTab(), tab);
    if (blank) {
        QCOMPARE(tab->Browser->Address(), QStringLiteral("about:blank"));
        QCOMPARE(tab->Sheet->Caption, QStringLiteral("about:blank"));
    } else {
        QTRY_COMPARE(form.VisibleEngine(tab)->PageTitle(), QStringLiteral("Page one"));
    }
    const TKernelInfo info = form.DomainKernel->FindKernel(url);
    // An empty Domain in the result means no entry, and it maps to -1 to match the table's column.
    QCOMPARE(info.Domain.isEmpty() ? -1 : int(info.Kernel), expectedStored);
    // The tab is looked up again after FindKernel, and its kernel must still be the expected one.
    QCOMPARE(int(form.FindTab(form.TabIdCounter)->Kernel), expectedKernel);
}

void TestTabs::switchingCreatesEachEngineOnceAndCarriesTheAddress()
{
    TFormMain &form = *m_fixture->form;
    const QString url = m_server->url(QStringLiteral("one.html"));
    TBrowserTab *tab = m_fixture->openAndWait(url, 0);
    QCOMPARE(int(tab->Kernel), 0);
    QTRY_COMPARE(tab->Browser->Address(), url);

    // The second round runs on engines that already exist, which lets the counts below prove they
    // were reused.
    for (int round = 0; round < 2; ++round) {
        form.ImageKernelClick(); // to IE
        QCOMPARE(int(tab->Kernel), 1);
        QCOMPARE(form.FrameBrowser1->ImageKernel->toolTip(), QStringLiteral("ie内核"));
        QTRY_COMPARE(tab->WebBrowser->Address(), url);
        // Switching to IE leaves the Chromium engine hidden on about:blank; the switch back does
        // the same to the IE engine.
        QTRY_COMPARE(tab->Browser->Address(), QStringLiteral("about:blank"));
        QVERIFY(!tab->Browser->isVisible());
        // Each click rewrites the kernel stored for the host.
        QCOMPARE(int(form.DomainKernel->FindKernel(url).Kernel), 1);
        QCOMPARE(form.bsSkinPopupMenuBrowser1->NPopPrintPreview->text(), QStringLiteral("打印预览"));

        form.ImageKernelClick(); // back to Chromium
        QCOMPARE(int(tab->Kernel), 0);
        QCOMPARE(form.FrameBrowser1->ImageKernel->toolTip(), QStringLiteral("Chrome内核"));
        QTRY_COMPARE(tab->Browser->Address(), url);
        QTRY_COMPARE(tab->WebBrowser->Address(), QStringLiteral("about:blank"));
        QVERIFY(!tab->WebBrowser->isVisible());
        QCOMPARE(int(form.DomainKernel->FindKernel(url).Kernel), 0);
        // In Chromium the print preview item carries a hint to switch to the IE kernel.
        QCOMPARE(form.bsSkinPopupMenuBrowser1->NPopPrintPreview->text(),
                 QStringLiteral("打印预览（请切换到IE内核）"));
    }
    QCOMPARE(countEngines(tab->Sheet, true), 1);
    QCOMPARE(countEngines(tab->Sheet, false), 1);
}

void TestTabs::kernelChoiceSurvivesRestart()
{
    const QString url = m_server->url(QStringLiteral("one.html"));
    TBrowserTab *tab = m_fixture->openAndWait(url, 0);
    m_fixture->form->ImageKernelClick();
    QCOMPARE(int(tab->Kernel), 1);
    // The first form is closed and destroyed before the second is made, so the new one reads what
    // the first stored.
    m_fixture->form->close();
    m_fixture->form.reset();

    // A second start on the same data file opens the host in IE again.
    TDb db;
    TFormMain again(db, QString());
    again.show();
    // Start-up ends asynchronously; InitDone is polled for up to 20 s.
    QVERIFY(QTest::qWaitFor([&] { return again.InitDone.load(); }, 20000));
    // No kernel is requested, yet the stored entry sends the tab to IE.
    again.OpenInNewTab(url, 0);
    QCOMPARE(int(again.CurrentTab()->Kernel), 1);
    again.close();
}

void TestTabs::aLocalPageStaysInChromium()
{
    // The compatibility engine shows listed web sites only: the picture's click on a local page
    // neither moves the tab nor lists "file:" (the switch itself works: see the test above).
    TFormMain &form = *m_fixture->form;
    // A file: address of the site's own copy of one.html, which is not served over HTTP.
    const QString url = QUrl::fromLocalFile(m_site.filePath(QStringLiteral("one.html"))).toString();
    TBrowserTab *tab = m_fixture->openAndWait(url, 0);
    QTRY_COMPARE(tab->Browser->Address(), url);
    form.ImageKernelClick();
    QCOMPARE(int(tab->Kernel), 0);
    QCOMPARE(form.FrameBrowser1->ImageKernel->toolTip(), QStringLiteral("Chrome内核"));
    QVERIFY(form.DomainKernel->FindKernel(url).Domain.isEmpty());
    // The IE engine is never even created for this tab.
    QVERIFY(!tab->WebBrowser);
}

void TestTabs::closingPicksTheNeighbour_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("expectedActive");
    QTest::addColumn<QString>("expectedCaption");
    // Tabs 1..4 are the start tab (about:blank) and t2, t3, t4.
    QTest::newRow("rightmost closes to its left") << 4 << 4 << 3 << "t3";
    QTest::newRow("middle closes to its right") << 2 << 2 << 2 << "t3";
    QTest::newRow("closing another tab moves to its right too") << 4 << 2 << 2 << "t3";
    QTest::newRow("first tab closes to its right") << 1 << 1 << 1 << "t2";
}

void TestTabs::closingPicksTheNeighbour()
{
    QFETCH(int, active);
    QFETCH(int, closed);
    QFETCH(int, expectedActive);
    QFETCH(QString, expectedCaption);
    TFormMain &form = *m_fixture->form;
    for (const char *name : {"t2", "t3", "t4"}) {
        form.OpenInNewTab(QStringLiteral("about:blank"), 0);
        // Each new tab gets a caption, so the expected caption shows which neighbour became
        // active.
        pages()->ActivePage()->Caption = QLatin1String(name);
    }
    QCOMPARE(pages()->PageCount(), 6);
    pages()->SetActivePageIndex(active);
    // The id is read before closing, because afterwards the index names a different tab.
    const int closedId = pages()->Page(closed)->Tag;

    // The close is posted, so the result is awaited with QTRY.
    PostMessage(&form, WM_CLOSE_TAB, closed);
    QTRY_COMPARE(pages()->PageCount(), 5);
    QCOMPARE(pages()->ActivePageIndex(), expectedActive);
    QCOMPARE(pages()->ActivePage()->Caption, expectedCaption);
    QVERIFY(!form.FindTab(closedId));
    QVERIFY(form.isVisible());
}

void TestTabs::closingTheOnlyTabClosesTheWindow()
{
    TFormMain &form = *m_fixture->form;
    // Indexes that name no tab are ignored.
    for (int index : {0, 2, 7})
        form.CloseTab(index);
    QVERIFY(form.isVisible());
    PostMessage(&form, WM_CLOSE_TAB, 1);
    QTRY_VERIFY(form.Closing);
    QVERIFY(!form.isVisible());
    // Closing the last tab closes the window and the fixture's database.
    QVERIFY(!m_fixture->db.IsOpen());
}

void TestTabs::tabsShrinkAndCaptionsAreCut()
{
    TFormMain &form = *m_fixture->form;
    TPageControl *strip = pages();
    // 178 is the full tab width while the tabs still fit.
    QCOMPARE(strip->TabWidth(), 178);
    const int available = strip->width() - form.FrameBrowser1->bsSkinPanelControlBox->width() - 90;
    int count = 1;
    // Tabs are added while count full tabs fit. For example, with available = 1000 the loop stops
    // at count 6 (6 × 178 = 1068), the width becomes 1000 / 6 = 166, and one more tab gives 1000 /
    // 7 = 142.
    while (count * 178 < available) {
        form.OpenInNewTab(QStringLiteral("about:blank"), 0);
        ++count;
    }
    QCOMPARE(strip->TabWidth(), available / count);
    form.OpenInNewTab(QStringLiteral("about:blank"), 0);
    ++count;
    QCOMPARE(strip->TabWidth(), available / count);
    // The new-tab button sits 4 pixels after the last tab.
    QCOMPARE(form.FrameBrowser1->PanelNewTab->x(), TPageControl::TabsOffset + count * strip->TabWidth() + 4);

    const QFontMetrics metrics(strip->font());
    const QString longCaption = QStringLiteral("一个非常非常非常非常非常非常非常长的标题 with more words");
    // A title of 100,000 characters of mixed scripts is fitted as quickly as a short one.
    QString huge;
    while (huge.size() < 100000)
        huge += QStringLiteral("中文标题Latin words 한국어 제목 ");
    for (const QString &caption : {longCaption, huge}) {
        const QString fitted = strip->FittedCaption(caption);
        // A cut caption ends in U+2026 and, without that character, is a prefix of the original.
        QVERIFY(fitted.endsWith(QChar(0x2026)));
        QVERIFY(caption.startsWith(fitted.chopped(1)));
        // 25 pixels go to the icon and 19 to the close button, so the text must fit in what
        // remains.
        QVERIFY(metrics.horizontalAdvance(fitted) + 25 <= strip->TabWidth() - 19);
    }
    QCOMPARE(strip->FittedCaption(QStringLiteral("ok")), QStringLiteral("ok"));

    // Narrower (twenty tabs and more): the characters that fit, never an ellipsis alone; below
    // one character's width nothing (the icon alone).
    const QString title = QStringLiteral("北京天气预报");
    const int glyph = metrics.horizontalAdvance(title.left(1));
    // Each width leaves exactly room pixels for text, from 0 up to three glyphs.
    for (int room = 0; room <= 3 * glyph; ++room) {
        strip->SetTabWidth(25 + room + 19); // icon before the caption, close button after it
        const QString shown = strip->FittedCaption(title);
        const QString label = QStringLiteral("room %1: %2").arg(room).arg(shown);
        QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(label));
        QVERIFY2(shown != QString(QChar(0x2026)), qPrintable(label));
        QVERIFY2(title.startsWith(shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown),
                 qPrintable(label));
        // The caption is empty exactly when not even one character fits. For example, with a
        // 14-pixel glyph, room 13 gives nothing and room 14 gives at least one character.
        QVERIFY2(shown.isEmpty() == (room < glyph), qPrintable(label));
    }
}

void TestTabs::ctrlHeldOpensInBackground()
{
    TFormMain &form = *m_fixture->form;
    TBrowserTab *before = form.CurrentTab();
    // Holding Control while a tab opens leaves the current tab in front.
    QTest::keyPress(&form, Qt::Key_Control, Qt::ControlModifier);
    form.OpenInNewTab(QStringLiteral("about:blank"), 1);
    QTest::keyRelease(&form, Qt::Key_Control);
    QCOMPARE(form.CurrentTab(), before);
    QCOMPARE(pages()->PageCount(), 4);
    // The new tab, the third page, is made visible in the strip even though it is behind.
    QVERIFY(pages()->Page(2)->TabVisible);
    // The kernel picture shows the new tab's kernel although it opened behind.
    QCOMPARE(form.FrameBrowser1->ImageKernel->pixmap(Qt::ReturnByValue).toImage(),
             IconPixmap(TIcon::KernelIe).toImage());
}

void TestTabs::typingAndClickingWorkInBothEngines_data()
{
    // Supplies the kernel column, one row per engine.
    addKernelRows();
}

void TestTabs::typingAndClickingWorkInBothEngines()
{
    QFETCH(int, kernel);
    TFormMain &form = *m_fixture->form;
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("one.html")), kernel);
    QVERIFY(tab);
    if (kernel == 0) {
        TChromiumEngine *engine = tab->Browser;
        // The Chromium engine's input widget may appear only after loading, so it is polled.
        QTRY_VERIFY(inputWidget(engine));
        runJs(engine, QStringLiteral("document.getElementById('q').focus()"));
        engine->setFocus();
        QTest::keyClicks(inputWidget(engine), QStringLiteral("abc"));
        // The Chromium value is polled until the typed text arrives, while the IE branch compares
        // at once.
        QTRY_COMPARE(runJs(engine, QStringLiteral("document.getElementById('q').value")).toString(),
                     QStringLiteral("abc"));
        const QPoint link = elementCentre(engine, QStringLiteral("next"));
        QVERIFY(pageClick(engine, link));
    } else {
        TIeEngine *engine = tab->WebBrowser;
        runJs(engine, QStringLiteral("document.getElementById('q').focus()"));
        engine->setFocus();
        QTest::keyClicks(inputWidget(engine), QStringLiteral("abc"));
        QCOMPARE(runJs(engine, QStringLiteral("document.getElementById('q').value")).toString(),
                 QStringLiteral("abc"));
        QVERIFY(pageClick(engine, elementCentre(engine, QStringLiteral("next"))));
    }
    // Clicking "next" must load two.html; the tab caption then follows the page title and the
    // address box follows the address.
    QTRY_COMPARE(form.VisibleEngine(tab)->Address(), m_server->url(QStringLiteral("two.html")));
    QTRY_COMPARE(tab->Sheet->Caption, QStringLiteral("Page two"));
    QTRY_COMPARE(form.FrameBrowser1->EditUrl->text(), m_server->url(QStringLiteral("two.html")));
}

void TestTabs::resizeRefitsTheVisibleEngine()
{
    TFormMain &form = *m_fixture->form;
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("one.html")), 0);
    form.FrameBrowser1->bsSkinSpeedButtonRestore->click();
    form.resize(900, 640);
    // After the resize the Chromium engine must fill EngineRect, span the pages' width and start
    // below the spacer.
    QTRY_COMPARE(tab->Browser->geometry(), form.EngineRect(tab));
    QCOMPARE(tab->Browser->width(), form.FrameBrowser1->Pages->width());
    QCOMPARE(tab->Browser->y(), TTabSheet::SpacerHeight);
    // The next tab is made on the page waiting behind: it has the new size too.
    TBrowserTab *next = m_fixture->openAndWait(m_server->url(QStringLiteral("two.html")), 0);
    // The geometry is compared without QTRY, so the layout's queued events are flushed first.
    QCoreApplication::sendPostedEvents(); // the layout's queued requests
    QCOMPARE(next->Browser->geometry(), form.EngineRect(next));
    QCOMPARE(next->Browser->width(), form.FrameBrowser1->Pages->width());
}

void TestTabs::droppedFileOpensInNewTab()
{
    TFormMain &form = *m_fixture->form;
    const QString file = m_site.path() + QStringLiteral("/two.html");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // The form has to accept the drag enter for the drop to mean anything.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // Three start pages plus the one tab the drop opened.
    QCOMPARE(pages()->PageCount(), 4);
    TBrowserTab *tab = form.CurrentTab();
    // The dropped file opens as its file: address in the Chromium engine of the current tab.
    QTRY_COMPARE(tab->Browser->Address(), QUrl::fromLocalFile(file).toString());
}

LUMETTA_ENGINE_TEST_MAIN(TestTabs)
#include "test_tabs.moc"
