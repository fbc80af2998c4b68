// The service panels against the service of our own: pages from the service, the script
// bridge and its origin check, and the software market's downloads.
#include "browser/downloads/download_queue.h"
#include "browser/engines/chromium/panel_page.h"
#include "browser/services/form_about.h"
#include "browser/services/form_courier.h"
#include "browser/services/form_manage_software.h"
#include "browser/services/form_net_bank.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "tests/services/service_fixture.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_env.h"
#include "tests/support/test_site.h"

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>

namespace
{
// Stands in for the main window: keeps the messages that reach it.
class RecordingWindow : public QObject
{
public:
    QList<QPair<int, QString>> opened; // 2026: kernel, address
    QStringList downloads;             // 2038: address

protected:
    // Messages arrive as posted custom events, so a test must let the event loop run before
    // checking the lists. For WM_OPEN_URL the parameter is the kernel and the payload the address;
    // for WM_NEW_DOWNLOAD the payload is a TDownloadInfo.
    void customEvent(QEvent *event) override
    {
        if (int(event->type()) == WM_OPEN_URL) {
            auto *message = static_cast<TMessageEvent<QString> *>(event);
            opened.append({message->param(), *message->payload()});
        } else if (int(event->type()) == WM_NEW_DOWNLOAD) {
            downloads.append(static_cast<TMessageEvent<TDownloadInfo> *>(event)->payload()->Url());
        }
    }
};

// A panel's web view.
QWebEngineView *web(QWidget *panelView)
{
    // Null when the panel's view is not a web view; callers use the result directly.
    return qobject_cast<QWebEngineView *>(panelView);
}

bool loaded(QWidget *view, const QString &title)
{
    // Polls for up to 20 seconds until the page title matches; the title shows which page has
    // finished loading.
    return QTest::qWaitFor([&] { return web(view)->title() == title; }, 20000);
}

void runScript(QWidget *view, const QString &script)
{
    bool done = false;
    // Waits until the script has finished and its callback has run; an alert or confirm in the
    // script holds it until the dialog is answered. On timeout it only warns, leaving the test's
    // own checks to fail.
    web(view)->page()->runJavaScript(script, [&done](const QVariant &) { done = true; });
    if (!QTest::qWaitFor([&done] { return done; }, 20000))
        qWarning("script did not answer");
}
} // namespace

class TestServicePanels : public QObject
{
    Q_OBJECT

    TestEnv m_env;
    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LumettaService> m_service;

private slots:
    void initTestCase()
    {
        // A host name that is not the loopback for the browser, served by the local service.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
                    " \"--host-resolver-rules=MAP lumetta-service.test 127.0.0.1\"");
        // page.html gives a page served from outside the service; the two binaries give two
        // downloads at different addresses.
        QVERIFY(m_site.write(QStringLiteral("page.html"),
                             "<html><head><title>Other</title></head><body></body></html>"));
        QVERIFY(m_site.write(QStringLiteral("tool.bin"), QByteArray(4096, 'x')));
        QVERIFY(m_site.write(QStringLiteral("other.bin"), QByteArray(4096, 'y')));
        // The site server and the service listen on separate ports, so the site's pages have a
        // different origin from the service's.
        m_server = std::make_unique<LocalHttpServer>(m_site.path());
        QVERIFY(m_server->isRunning());
        m_service = std::make_unique<LumettaService>();
        QVERIFY(m_service->isRunning());
    }

    void bridgeUrl_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("url"); // null: an ordinary dialog
        // Only an origin equal to the service base in scheme, host and port, with a message
        // starting with exactly QUORIN:, yields an address; the rest after the prefix comes back
        // untouched, spaces included.
        const QString service = QStringLiteral("http://127.0.0.1:8088");
        QTest::newRow("bridge") << service << "QUORIN:http://example.com/b"
                                << "http://example.com/b";
        QTest::newRow("rest kept as it is") << service << "QUORIN: http://example.com/b "
                                            << " http://example.com/b ";
        // An empty rest gives an empty but non-null address.
        QTest::newRow("empty address") << service << "QUORIN:"
                                       << "";
        QTest::newRow("prefix in lower case") << service << "quorin:http://example.com/b" << QString();
        QTest::newRow("prefix not at the start") << service << " QUORIN:http://example.com/b" << QString();
        QTest::newRow("other host") << "http://127.0.0.2:8088"
                                    << "QUORIN:http://example.com/b" << QString();
        QTest::newRow("other port") << "http://127.0.0.1:8089"
                                    << "QUORIN:http://example.com/b" << QString();
        QTest::newRow("other scheme") << "https://127.0.0.1:8088"
                                      << "QUORIN:http://example.com/b" << QString();
    }

    void bridgeUrl()
    {
        QFETCH(QString, origin);
        QFETCH(QString, message);
        QFETCH(QString, url);
        const QString found =
            TPanelPage::BridgeUrl(QUrl(QStringLiteral("http://127.0.0.1:8088/")), QUrl(origin), message);
        // QString treats null and empty as equal, so nullness is checked on its own to tell the
        // empty-address row from the no-bridge rows.
        QCOMPARE(found.isNull(), url.isNull());
        QCOMPARE(found, url);
    }

    // The three tabs load the service's pages; a bridge dialog of the service's page opens an
    // IE tab and closes the panel; a page the panel went on to gets an ordinary dialog.
    void courierPanel()
    {
        RecordingWindow window;
        MessageBoxes boxes;
        TFormCourier panel(&window, m_service->url(), nullptr);
        panel.show();
        QCOMPARE(panel.PageControl1->count(), 3);
        QCOMPARE(panel.PageControl1->tabText(2), QStringLiteral("国际货运"));
        for (QWidget *view : {panel.crm1, panel.crm2, panel.crm3})
            QVERIFY(loaded(view, QStringLiteral("快递")));
        // The third tab's address ends in category/2.
        QCOMPARE(web(panel.crm3)->url().toString(),
                 m_service->url() + "home/index.php?s=/Courier/index/category/2");

        // A lower-case prefix from the service's own page gets an ordinary dialog: one box.
        runScript(panel.crm1, QStringLiteral("alert('quorin:http://example.com/b')"));
        QCOMPARE(boxes.texts.size(), 1);
        // crm2 leaves the service for the site server's page, another origin, so its correctly
        // prefixed alert is only a dialog.
        web(panel.crm2)->load(QUrl(m_server->url(QStringLiteral("page.html"))));
        QVERIFY(loaded(panel.crm2, QStringLiteral("Other")));
        runScript(panel.crm2, QStringLiteral("alert('QUORIN:http://example.com/evil')"));
        QCOMPARE(boxes.texts.size(), 2);
        // Events are processed so that a wrongly posted open message would already have arrived
        // before the list is checked.
        QCoreApplication::processEvents();
        QVERIFY(window.opened.isEmpty());
        QVERIFY(panel.isVisible());

        // The exact prefix from the service page posts an open message with kernel 1 and the rest
        // as address, closes the panel as accepted, and shows no box.
        runScript(panel.crm1, QStringLiteral("alert('QUORIN:http://example.com/b')"));
        QVERIFY(QTest::qWaitFor([&] { return !window.opened.isEmpty(); }, 5000));
        QCOMPARE(window.opened, (QList<QPair<int, QString>>{{1, QStringLiteral("http://example.com/b")}}));
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QVERIFY(!panel.isVisible());
        QCOMPARE(boxes.texts.size(), 2);
    }

    void netBankPanel()
    {
        RecordingWindow window;
        TFormNetBank panel(&window, m_service->url(), nullptr);
        panel.show();
        QVERIFY(loaded(panel.crm, QStringLiteral("安全网银")));
        // confirm is bridged like alert; an empty rest still posts an open message, with an empty
        // address.
        runScript(panel.crm, QStringLiteral("confirm('QUORIN:')"));
        QVERIFY(QTest::qWaitFor([&] { return !window.opened.isEmpty(); }, 5000));
        QCOMPARE(window.opened.first(), (QPair<int, QString>{1, QString()}));
    }

    // A service reached over plain http on another computer still fills the panel, but its pages
    // cannot ask for compatibility-engine tabs: their answers could have been changed on the way.
    void noBridgeFromAnExposedService()
    {
        RecordingWindow window;
        MessageBoxes boxes;
        const QString exposed =
            m_service->url().replace(QStringLiteral("127.0.0.1"), QStringLiteral("lumetta-service.test"));
        TFormNetBank panel(&window, exposed, nullptr);
        panel.show();
        QVERIFY(loaded(panel.crm, QStringLiteral("安全网银")));
        QCOMPARE(web(panel.crm)->url().host(), QStringLiteral("lumetta-service.test"));
        runScript(panel.crm, QStringLiteral("alert('QUORIN:http://example.com/b')"));
        // The message is shown just as written, and no tab is asked for.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("QUORIN:http://example.com/b")});
        QCoreApplication::processEvents();
        QVERIFY(window.opened.isEmpty());
        QVERIFY(panel.isVisible());
    }

    // A service that cannot be reached: a page of ours names its address and where it is set.
    void unreachableService()
    {
        RecordingWindow window;
        MessageBoxes boxes;
        // Port 1 on the loopback has nothing listening, so the tabs get the failure page.
        const QString away = QStringLiteral("http://127.0.0.1:1/");
        TFormCourier panel(&window, away, nullptr);
        panel.show();
        QVERIFY(loaded(panel.crm1, QStringLiteral("无法连接在线服务")));
        QString text;
        // toPlainText answers later through its callback, so the test waits until text arrives.
        web(panel.crm1)->page()->toPlainText([&text](const QString &plain) { text = plain; });
        QVERIFY(QTest::qWaitFor([&] { return !text.isEmpty(); }, 20000));
        QVERIFY(text.contains(away));
        // The visible text names the settings file by its relative path and its [Service] section.
        QVERIFY(text.contains(QStringLiteral("Quorinza/Pelvane1.ini")));
        QVERIFY(text.contains(QStringLiteral("[Service]")));
        // A bridge message from the failure page gets an ordinary dialog and opens nothing.
        runScript(panel.crm1, QStringLiteral("alert('QUORIN:http://example.com/b')"));
        QCOMPARE(boxes.texts.size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(window.opened.isEmpty());
    }

    // A download already among the tasks is refused with a message; another goes to the
    // main window as message 2038. "提供软件" opens the submission page in a Chromium tab.
    void softwareMarket()
    {
        TDb db;
        QVERIFY(db.Open(m_env.freshDataFile()));
        TStoreWriter writer;
        TDownloadQueue queue(db, writer, nullptr);
        TDownloadInfo known{};
        known.SetUrl(m_server->url(QStringLiteral("tool.bin")));
        known.SetFileName(QStringLiteral("tool.bin"));
        // Adding a record for tool.bin makes its address a known task before the market opens.
        queue.AddRecord(known);
        QVERIFY(queue.TaskExists(known.Url()));

        RecordingWindow window;
        MessageBoxes boxes;
        TFormManageSoftware market(&window, queue, m_service->url(), nullptr);
        market.show();
        QVERIFY(loaded(market.crm, QStringLiteral("软件市场")));
        // Sending the market's view to a known task's address is refused with one message and
        // posts no download.
        runScript(market.crm, QStringLiteral("location.href = '%1'").arg(known.Url()));
        QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 10000));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("文件已经在下载任务中！")});
        QCoreApplication::processEvents();
        QVERIFY(window.downloads.isEmpty());

        const QString other = m_server->url(QStringLiteral("other.bin"));
        // An address not yet among the tasks posts WM_NEW_DOWNLOAD with that address instead, and
        // no further box appears.
        runScript(market.crm, QStringLiteral("location.href = '%1'").arg(other));
        QVERIFY(QTest::qWaitFor([&] { return !window.downloads.isEmpty(); }, 10000));
        QCOMPARE(window.downloads, QStringList{other});
        QCOMPARE(boxes.texts.size(), 1);

        // Submit posts an open message with kernel 0 for the submission page, then hides the
        // market.
        market.bsSkinButtonSubmit->click();
        QCoreApplication::processEvents();
        QCOMPARE(window.opened,
                 (QList<QPair<int, QString>>{
                     {0, m_service->url() + QStringLiteral("home/index.php?s=/Software/Submit")}}));
        QVERIFY(!market.isVisible());
    }

    void about()
    {
        RecordingWindow window;
        // Any pixmap serves as the logo; the dialog is checked for its title, its version and its
        // link.
        QPixmap logo(32, 32);
        logo.fill(Qt::red);
        TFormAbout dialog(&window, m_service->url(), logo, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("关于Lumetta"));
        QCOMPARE(dialog.bsSkinLabelVersion->text(), QStringLiteral("1.0.0.0"));
        dialog.show();
        // The link's own target is not used: activating it posts an open message with kernel 0 for
        // the service's download page, and the dialog closes as accepted.
        emit dialog.bsSkinLinkLabel->linkActivated(QStringLiteral("#"));
        QCoreApplication::processEvents();
        QCOMPARE(window.opened,
                 (QList<QPair<int, QString>>{
                     {0, m_service->url() + QStringLiteral("home/index.php?s=/Index/down1")}}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

LUMETTA_ENGINE_TEST_MAIN(TestServicePanels)
#include "test_service_panels.moc"
