#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/page_control.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/page_pointer.h"
#include "tests/support/test_site.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>

// Pages written for Internet Explorer, in the compatibility engine of a listed host and, for
// comparison, in Chromium. Each page reports what it found by its title.
class TestIeCompat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void pagesReport_data();
    void pagesReport();
    void userAgentNamesIe9_data();
    void userAgentNamesIe9();
    void keyEvents();
    void modalDialogAnswersItsCaller();
    void modelessDialogLeavesTheCallerRunning();
    void pageStaysWhileItsDialogIsOpen();
    void missingControlIsNamed();
    void clipboardOnlyForTheUser();
    void conditionalCommentsOnlyForTheListedHost();

private:
    TFormMain &form() const { return *m_fixture->form; }
    TPageControl *pages() const { return m_fixture->form->FrameBrowser1->PageControl1; }
    TBrowserTab *open(const QString &page, int kernel);
    static TEngine *engine(const TBrowserTab *tab);
    int requests(const LocalHttpServer &server, const QString &path) const;

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LocalHttpServer> m_other; // another host: same address, other port
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestIeCompat::initTestCase()
{
    const QDir fixtures(QStringLiteral(LUMETTA_FIXTURES_DIR "/ie_compat"));
    for (const QString &name : fixtures.entryList(QDir::Files)) {
        QFile file(fixtures.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(m_site.write(name, file.readAll()));
    }
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    m_other = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning() && m_other->isRunning());
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
}

// Back to the start tab alone, no host listed.
void TestIeCompat::cleanup()
{
    m_fixture->db.Execute(QStringLiteral("DELETE FROM sb_domain_kernel WHERE domain LIKE '127.0.0.1:%'"));
    form().DomainKernel->LoadKernels();
    while (pages()->PageCount() > 3)
        form().CloseTab(pages()->PageCount() - 2);
}

void TestIeCompat::cleanupTestCase()
{
    if (m_fixture && m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// A new tab of the kernel on the page; a compatibility tab's host is listed for it.
TBrowserTab *TestIeCompat::open(const QString &page, int kernel)
{
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(page), kernel);
    if (tab)
        pages()->SetActivePageIndex(pages()->IndexOf(tab->Sheet));
    return tab;
}

TEngine *TestIeCompat::engine(const TBrowserTab *tab)
{
    return tab->Kernel == KernelIe ? static_cast<TEngine *>(tab->WebBrowser.data())
                                   : static_cast<TEngine *>(tab->Browser.data());
}

int TestIeCompat::requests(const LocalHttpServer &server, const QString &path) const
{
    int count = 0;
    for (const QJsonObject &request : server.requests())
        count += request.value(QStringLiteral("path")).toString() == path;
    return count;
}

void TestIeCompat::pagesReport_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("kernel");
    QTest::addColumn<QString>("title");
    QTest::newRow("events, IE") << "events.html" << int(KernelIe) << "events ok";
    QTest::newRow("events, Chromium") << "events.html" << int(KernelChromium) << "no attachEvent";
    QTest::newRow("ActiveX, IE") << "activex.html" << int(KernelIe) << "activex ok";
    QTest::newRow("ActiveX, Chromium") << "activex.html" << int(KernelChromium) << "no ActiveXObject";
    QTest::newRow("styles and selection, IE") << "styles.html" << int(KernelIe) << "styles ok";
    QTest::newRow("styles and selection, Chromium")
        << "styles.html" << int(KernelChromium) << "no currentStyle";
    // Each character is a block the page read: 是 [if IE], 显 <![if !IE]>, 他 <!--[if !IE]><!-->,
    // 九 [if gte IE 9], which reaches the engine in two pieces.
    QTest::newRow("conditional comments, IE") << "conditional.html?slow=200" << int(KernelIe) << "是---九";
    QTest::newRow("conditional comments, Chromium")
        << "conditional.html?slow=200" << int(KernelChromium) << "--显他-";
    QTest::newRow("dialogs, IE") << "dialog.html" << int(KernelIe) << "ready undefined";
    QTest::newRow("dialogs, Chromium") << "dialog.html" << int(KernelChromium) << "no showModalDialog";
}

void TestIeCompat::pagesReport()
{
    QFETCH(QString, page);
    QFETCH(int, kernel);
    QFETCH(QString, title);
    TBrowserTab *tab = open(page, kernel);
    QVERIFY(tab);
    QTRY_COMPARE_WITH_TIMEOUT(engine(tab)->PageTitle(), title, 15000);
    QCOMPARE(int(tab->Kernel), kernel);
}

void TestIeCompat::userAgentNamesIe9_data()
{
    addKernelRows();
}

// The server and the page's scripts see the emulated engine; Chromium stays itself.
void TestIeCompat::userAgentNamesIe9()
{
    QFETCH(int, kernel);
    const QString page = QStringLiteral("events.html?agent-%1").arg(kernel);
    TBrowserTab *tab = open(page, kernel);
    QVERIFY(tab);
    QString agent;
    for (const QJsonObject &request : m_server->requests()) {
        if (request.value(QStringLiteral("path")).toString() == QLatin1Char('/') + page)
            agent = LocalHttpServer::userAgent(request);
    }
    const bool ie = kernel == KernelIe;
    QCOMPARE(agent.contains(QLatin1String("MSIE 9.0")), ie);
    QCOMPARE(agent.contains(QLatin1String("Trident/5.0")), ie);
    QVERIFY(agent.contains(QLatin1String("AppleWebKit")));
    if (ie) {
        QVERIFY(agent.contains(QLatin1String("(compatible; MSIE 9.0; ")));
        QCOMPARE(runJs(tab->WebBrowser.data(), QStringLiteral("navigator.userAgent")).toString(), agent);
        QCOMPARE(runJs(tab->WebBrowser.data(), QStringLiteral("navigator.appName")).toString(),
                 QStringLiteral("Microsoft Internet Explorer"));
    }
}

// A key typed by the user reaches a handler attached to the document with its code.
void TestIeCompat::keyEvents()
{
    TBrowserTab *tab = open(QStringLiteral("events.html"), KernelIe);
    QTRY_COMPARE(tab->WebBrowser->PageTitle(), QStringLiteral("events ok"));
    QTest::keyClick(inputWidget(tab->WebBrowser), Qt::Key_A);
    QTRY_COMPARE(tab->WebBrowser->PageTitle(), QStringLiteral("key 65 in field"));
}

// A click on the page's button opens the dialog at the size asked for, with the caller's
// arguments; its returnValue comes back to the caller. The dialog the page asked for on load,
// without the user, never opened.
void TestIeCompat::modalDialogAnswersItsCaller()
{
    TBrowserTab *tab = open(QStringLiteral("dialog.html"), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("ready undefined"));
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("pick"))));
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("picked {\"day\":14,\"name\":\"乙\",\"size\":\"320x240\"}"));
    QCOMPARE(requests(*m_server, QStringLiteral("/dialog_page.html")), 1);
    QCOMPARE(requests(*m_server, QStringLiteral("/dialog_page.html?early")), 0);
}

// The modeless dialog's page goes on only once its caller has gone on: a modal one would
// wait for the other forever.
void TestIeCompat::modelessDialogLeavesTheCallerRunning()
{
    TBrowserTab *tab = open(QStringLiteral("dialog.html"), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("ready undefined"));
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("modeless"))));
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("modeless returned"));
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, QStringLiteral("/ping?modeless-saw-opener")), 1, 15000);
}

// The page cannot close its tab while its modal dialog holds the page's script: only its
// request after the dialog has answered asks the user (who keeps the tab).
void TestIeCompat::pageStaysWhileItsDialogIsOpen()
{
    TBrowserTab *tab = open(QStringLiteral("dialog.html"), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("ready undefined"));
    QStringList asked;
    ModalWatch keepTab(10, [&asked](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked << box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("closing"))));
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("closing answered \"after the close request\""));
    QTRY_COMPARE(asked, QStringList{QStringLiteral("您查看的网页正在试图关闭窗口。\r\n\r\n是否关闭此窗口?")});
    QVERIFY(form().FindTab(tab->Sheet->Tag));
}

// The site's own message shows, and the status bar names the control it asked for.
void TestIeCompat::missingControlIsNamed()
{
    TBrowserTab *tab = open(QStringLiteral("activex.html"), KernelIe);
    QTRY_COMPARE(tab->WebBrowser->PageTitle(), QStringLiteral("activex ok"));
    QCOMPARE(runJs(tab->WebBrowser.data(), QStringLiteral("document.getElementById('notice').textContent"))
                 .toString(),
             QStringLiteral("请先安装签名控件"));
    QTRY_COMPARE(form().LabelStatus->text(),
                 QStringLiteral("此网页需要 ActiveX 控件“ZJCA.SignCtrl.1”，本浏览器无法运行该控件"));
}

// The page alone can neither read nor write the clipboard (its own checks); a click of the
// user's lets it do both.
void TestIeCompat::clipboardOnlyForTheUser()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("用户复制的文字"));
    TBrowserTab *tab = open(QStringLiteral("styles.html"), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    QTRY_COMPARE(ie->PageTitle(), QStringLiteral("styles ok"));
    QCOMPARE(clipboard->text(), QStringLiteral("用户复制的文字"));
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("copy"))));
    QTRY_COMPARE(clipboard->text(), QStringLiteral("网页写入：用户复制的文字"));
}

// A frame of a host that is not listed inside a listed page is read as the engine reads it and
// gets none of IE's interfaces.
void TestIeCompat::conditionalCommentsOnlyForTheListedHost()
{
    const QString frame =
        QString::fromLatin1(QUrl::toPercentEncoding(m_other->url(QStringLiteral("frame.html"))));
    TBrowserTab *tab = open(QStringLiteral("conditional.html?frame=") + frame, KernelIe);
    QTRY_COMPARE(tab->WebBrowser->PageTitle(), QStringLiteral("是---九"));
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_other, QStringLiteral("/ping?frame-loaded")), 1, 15000);
    QCOMPARE(requests(*m_other, QStringLiteral("/ping?frame-read-as-ie")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_other, QStringLiteral("/ping?frame-layer-undefined")), 1, 15000);
    // The same frame on the listed host is read as IE reads it, and has IE's interfaces.
    runJs(tab->WebBrowser.data(), QStringLiteral("var f=document.createElement('iframe');f.src='frame.html';"
                                                 "document.body.appendChild(f);"));
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, QStringLiteral("/ping?frame-read-as-ie")), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, QStringLiteral("/ping?frame-layer-function")), 1, 15000);
}

LUMETTA_ENGINE_TEST_MAIN(TestIeCompat)
#include "test_ie_compat.moc"
