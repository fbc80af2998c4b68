// The service in the running main window, against the service of our own: the configuration
// applied, the offline configuration, the safety badge in both engines, the download list's
// classification and the certification form.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/services/base_api.h"
#include "browser/services/domain_auth.h"
#include "browser/services/form_domain_add.h"
#include "browser/services/safety_indicator.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/page_control.h"
#include "tests/services/service_fixture.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace
{
// Writes Service/BaseUrl into the program's settings file and syncs it to disk, so that the window
// started next reads the new address; it must run before m_fixture->start().
void pointBrowserAt(const QString &baseUrl)
{
    QSettings settings(ProgramSettingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Service/BaseUrl"), baseUrl);
    settings.sync();
}

// Start-up settings handed to MainWindowFixture; they differ from those of offlineStart and
// exposedServiceWarnedOnce only in the third value, empty here instead of about:blank, which
// leaves the window with no home page of its own.
const QList<QPair<int, QString>> kQuietStart = {
    {13, QStringLiteral("0")}, {2, QStringLiteral("1")}, {3, QString()}};
} // namespace

class TestServiceWindow : public QObject
{
    Q_OBJECT

    TestSite m_site;
    // Serves m_site's pages; page() reaches it under other host names.
    std::unique_ptr<LocalHttpServer> m_server;
    // The service with this run's data: the local home page and the safe and unsafe lists.
    std::unique_ptr<LumettaService> m_service;
    // One window shared by the tests in their order; offlineStart and exposedServiceWarnedOnce
    // replace it with windows of their own.
    std::unique_ptr<MainWindowFixture> m_fixture;

    // Valid only after m_fixture->start() has succeeded.
    TFormMain &form() const { return *m_fixture->form; }
    QString page(const QString &host) const
    {
        QString url = m_server->url(QStringLiteral("page.html"));
        return url.replace(QStringLiteral("127.0.0.1"), host);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.write(QStringLiteral("page.html"),
                             "<html><head><title>Page</title></head><body>x</body></html>"));
        QVERIFY(m_site.write(QStringLiteral("home.html"),
                             "<html><head><title>Home</title></head><body>h</body></html>"));
        m_server = std::make_unique<LocalHttpServer>(m_site.path());
        QVERIFY(m_server->isRunning());
        const QString home = m_server->url(QStringLiteral("home.html"));
        // The service's home page is the local server's home.html, so configurationApplied can see
        // it open.
        m_service = std::make_unique<LumettaService>([home](QJsonObject &data) {
            data["home_page"] = home;
            data["safe"] = QJsonArray{QJsonObject{{"domain", "127.0.0.1"}, {"name", "本机测试站点"}}};
            // Listed in capitals, while the badge and download rows use "localhost": a match here
            // shows case does not matter.
            data["unsafe"] = QJsonArray{"LOCALHOST"};
        });
        QVERIFY(m_service->isRunning());
        // One window for the whole run, started against the service with no home page of its own.
        m_fixture = std::make_unique<MainWindowFixture>(kQuietStart);
        pointBrowserAt(m_service->url());
        // The settings were written just before start, so the window signs in against m_service.
        QVERIFY(m_fixture->start());
    }

    // Also called by offlineStart and exposedServiceWarnedOnce to close the shared window before
    // starting another; the null checks allow a fixture that is gone or never produced a form.
    void cleanupTestCase()
    {
        if (m_fixture && m_fixture->form)
            m_fixture->form->close();
        m_fixture.reset();
    }

    // Home page, games page, hot word, advertising label, fixed favorites and IE hosts.
    void configurationApplied()
    {
        // The advertising label changes only once the configuration is applied, so waiting on it
        // orders the checks that follow after that point.
        QVERIFY(
            QTest::qWaitFor([this] { return form().LabelAd->text() == QStringLiteral("今日特卖"); }, 20000));
        QCOMPARE(form().LabelAd->toolTip(), QStringLiteral("https://www.jd.com/"));
        QCOMPARE(form().AddressBar->HotWord(), QStringLiteral("里约奥运会"));
        QCOMPARE(form().GameUrl, QStringLiteral("https://www.4399.com/"));
        QCOMPARE(form().FixedFavorites.toArray().size(), 2);
        // The kernel domain from the service routes this host to the IE engine.
        QCOMPARE(form().DomainKernel->FindKernel(QStringLiteral("http://oa.intranet.example/a")).Kernel,
                 quint8(KernelIe));
        // With no home page of the user's, the service's opens in a tab of its own.
        const QString home = m_server->url(QStringLiteral("home.html"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Every tab is searched, since the home page's tab need not be the current one.
                for (const auto &entry : form().TabMap) {
                    const TEngine *engine = form().VisibleEngine(entry.second.get());
                    if (engine && engine->Address() == home)
                        return true;
                }
                return false;
            },
            20000));
        QCOMPARE(form().ServiceHomeUrl, home);
        // The window keeps the token it signed in with; certificationForm uses it.
        QVERIFY(!std::atomic_load(&form().ServiceToken)->AccessToken.isEmpty());
    }

    void badge_data()
    {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("code");
        // For each engine, three rows whose codes 0, 1 and 2 are the values DomainAuth::Lookup
        // returns, as badge compares them at its end.
        for (const int kernel : {int(KernelChromium), int(KernelIe)}) {
            const char *engine = kernel == KernelIe ? "IE" : "Chromium";
            QTest::newRow(qPrintable(QStringLiteral("%1, certified").arg(engine)))
                << kernel << "127.0.0.1" << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1, dangerous").arg(engine)))
                << kernel << "localhost" << 1;
            QTest::newRow(qPrintable(QStringLiteral("%1, unknown").arg(engine))) << kernel << "" << 2;
        }
    }

    // The badge for the current page, and none once a page of another class is current.
    void badge()
    {
        QFETCH(int, kernel);
        QFETCH(QString, host);
        QFETCH(int, code);
        TFrameBrowser *f = form().FrameBrowser1;
        TSafetyIndicator *badge = form().SafetyIndicator;
        // The unknown row uses about:blank, which appears on neither list.
        const QString url = host.isEmpty() ? QStringLiteral("about:blank") : page(host);
        // The user has passed the warning page of an unsafe site: its page shows with the badge.
        if (code == 1)
            form().DomainAuth->VisitAnyway(QUrl(url));
        TBrowserTab *tab = m_fixture->openAndWait(url, kernel);
        QVERIFY(tab);
        // The badge follows the page load, so both panels are awaited; each is shown only for its
        // own code.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return f->bsSkinPanelDangerWebsite->isHidden() == (code != 1) &&
                       f->bsSkinPanelSafe->isHidden() == (code != 0);
            },
            10000));
        QCOMPARE(f->ImageSafe->isHidden(), code != 0);
        if (code == 0) {
            QCOMPARE(badge->LabelSafeName->text(), QStringLiteral("本机测试站点"));
            // The inner panel is the text width plus 10, and the outer panel is 54 wider still: a
            // 72 px name gives 82 and 136.
            const int textWidth =
                badge->LabelSafeName->fontMetrics().horizontalAdvance(QStringLiteral("本机测试站点"));
            QCOMPARE(badge->bsSkinPanelSafe1->width(), textWidth + 10);
            QCOMPARE(f->bsSkinPanelSafe->width(), textWidth + 10 + 54);
        }
        // Closing the tab shows the badge of the page that becomes current.
        form().CloseTab(form().FrameBrowser1->PageControl1->ActivePageIndex());
        TBrowserTab *current = form().CurrentTab();
        QVERIFY(current);
        QString name;
        // The expectation comes from whatever Lookup reports for the tab that is now current, so
        // the check holds whichever tab that is.
        const int currentCode = form().DomainAuth->Lookup(form().VisibleEngine(current)->Address(), &name);
        QCOMPARE(f->bsSkinPanelSafe->isHidden(), currentCode != 0);
        QCOMPARE(f->bsSkinPanelDangerWebsite->isHidden(), currentCode != 1);
    }

    // The download list classifies its rows with the same lists.
    void downloadListClassification()
    {
        // SafetyOf uses the same codes as the badge: safe loopback, unsafe localhost, unknown
        // otherwise.
        QCOMPARE(form().SafetyOf(page(QStringLiteral("127.0.0.1"))), 0);
        QCOMPARE(form().SafetyOf(QStringLiteral("http://localhost/file.zip")), 1);
        QCOMPARE(form().SafetyOf(QStringLiteral("http://example.org/file.zip")), 2);
    }

    // Check order, the messages, the key that is sent, and a failure without a sign-in.
    void certificationForm()
    {
        // Collects the text of each message box shown while it exists.
        MessageBoxes boxes;
        // Signed in with the window's token from configurationApplied, which must have run first.
        TFormDomainAdd dialog(std::atomic_load(&form().ServiceToken), ReadServiceSettings(), nullptr);
        // The apply date defaults to today and the expiry to "1".
        QCOMPARE(dialog.bsSkinEditApplyTime->text(),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(dialog.bsSkinComboBoxExpireTime->currentText(), QStringLiteral("1"));
        dialog.show();
        // The order in which OK reports empty required fields; the phone is filled beforehand and
        // never reported.
        const struct {
            QLineEdit *edit;
            const char *message;
        } order[] = {{dialog.bsSkinEditWebsiteName, "请输入显示名！"},
                     {dialog.bsSkinEditDomain, "请输入域名！"},
                     {dialog.bsSkinEditContacts, "请输入联系人！"},
                     {dialog.bsSkinEditMobile, "请输入手机号！"}};
        dialog.bsSkinEditPhone->setText(QStringLiteral("010-1234"));
        const QStringList fills = {QStringLiteral("  示例官网 "),
                                   QStringLiteral(" http://www.Example.com/a "), QStringLiteral("张三"),
                                   QStringLiteral("13800000000")};
        // Each click reports only the first field still empty and leaves the dialog open; filling
        // that field lets the next click reach the next one.
        for (int i = 0; i < 4; ++i) {
            boxes.texts.clear();
            dialog.bsSkinButtonOK->click();
            QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(order[i].message)});
            QVERIFY(dialog.isVisible());
            order[i].edit->setText(fills[i]);
        }
        // No application was sent while any required field was empty.
        QVERIFY(m_service->applications().isEmpty());

        boxes.texts.clear();
        dialog.bsSkinButtonOK->click();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("认证信息添加成功！")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QList<QJsonObject> sent = m_service->applications();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0]["domain"].toString(), QStringLiteral("example.com"));
        QCOMPARE(sent[0]["website_name"].toString(), QStringLiteral("示例官网"));
        QCOMPARE(sent[0]["expire_time"].toString(), QStringLiteral("1"));
        QCOMPARE(sent[0].keys().size(), 10);

        // Without a token the same filled form fails: the failure message, the dialog left open,
        // and the count of applications still 1.
        TFormDomainAdd signedOut(nullptr, ReadServiceSettings(), nullptr);
        signedOut.show();
        signedOut.bsSkinEditWebsiteName->setText(QStringLiteral("a"));
        signedOut.bsSkinEditDomain->setText(QStringLiteral("a.com"));
        signedOut.bsSkinEditContacts->setText(QStringLiteral("a"));
        signedOut.bsSkinEditMobile->setText(QStringLiteral("1"));
        boxes.texts.clear();
        signedOut.bsSkinButtonOK->click();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("认证信息添加失败！")});
        QVERIFY(signedOut.isVisible());
        QCOMPARE(m_service->applications().size(), 1);
    }

    // In a tab of the window a bridge text is an ordinary dialog, even on the service's own page.
    void bridgeTextInATabIsPlain_data() { addKernelRows(); }
    void bridgeTextInATabIsPlain()
    {
        QFETCH(int, kernel);
        TBrowserTab *tab = m_fixture->openAndWait(
            m_service->url() + QStringLiteral("home/index.php?s=/Courier/index/category/1"), kernel);
        QVERIFY(tab && tab->Kernel == kernel);
        const size_t tabs = form().TabMap.size();
        MessageBoxes boxes;
        const QString script = QStringLiteral("alert('QUORIN:http://example.com/b')");
        if (kernel == KernelChromium)
            runJs(tab->Browser.data(), script);
        else
            runJs(tab->WebBrowser.data(), script);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("QUORIN:http://example.com/b")});
        // A bridge would have posted its message while the dialog was handled.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(form().TabMap.size(), tabs);
    }

    // An unreachable service: the built-in configuration, no fixed favorites, games page blank;
    // "官网" shows a page of ours that names the service's address, at that address.
    void offlineStart()
    {
        // Closes the shared window; the new one gets about:blank as its third setting value.
        cleanupTestCase();
        m_fixture = std::make_unique<MainWindowFixture>(QList<QPair<int, QString>>{
            {13, QStringLiteral("0")}, {2, QStringLiteral("1")}, {3, QStringLiteral("about:blank")}});
        // Port 1 on the loopback refuses connections, so every request fails.
        pointBrowserAt(QStringLiteral("http://127.0.0.1:1/"));
        QVERIFY(m_fixture->start());
        QVERIFY(QTest::qWaitFor(
            [this] { return form().AddressBar->HotWord() == QStringLiteral("里约奥运会"); }, 20000));
        QCOMPARE(form().LabelAd->text(), QStringLiteral("今日特卖"));
        QCOMPARE(form().GameUrl, QStringLiteral("about:blank"));
        QVERIFY(form().FixedFavorites.toArray().isEmpty());
        QCOMPARE(form().DomainAuth->Lookup(QStringLiteral("http://127.0.0.1/")), 2);

        form().bsSkinPopupMenuBrowser1->NPopOfficialWebsite->trigger();
        // TabIdCounter names the most recent tab, the one the menu item just opened.
        TBrowserTab *tab = form().FindTab(form().TabIdCounter);
        QVERIFY(tab);
        const TEngine *engine = form().VisibleEngine(tab);
        QVERIFY(QTest::qWaitFor([&] { return engine->PageTitle() == QStringLiteral("无法连接在线服务"); },
                                20000));
        // The page of ours is shown at the service's own address, not at a local file.
        QCOMPARE(engine->Address(), QStringLiteral("http://127.0.0.1:1/home/index.php?s=/Index/down1"));
    }

    // A plain http:// service on another computer (0.0.0.0 is not the loopback, and refuses at
    // once here) is named in a warning at start-up, once.
    void exposedServiceWarnedOnce()
    {
        cleanupTestCase();
        MessageBoxes boxes;
        m_fixture = std::make_unique<MainWindowFixture>(QList<QPair<int, QString>>{
            {13, QStringLiteral("0")}, {2, QStringLiteral("1")}, {3, QStringLiteral("about:blank")}});
        pointBrowserAt(QStringLiteral("http://0.0.0.0:1/"));
        QVERIFY(m_fixture->start());
        // Waits until exactly one message box has been caught.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 20000);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("http://0.0.0.0:1/")));
        QVERIFY(boxes.texts.first().contains(QStringLiteral("篡改")));
        // A second call must not show the warning again.
        form().WarnOfExposedService();
        QCOMPARE(boxes.texts.size(), 1);
    }
};

LUMETTA_ENGINE_TEST_MAIN(TestServiceWindow)
#include "test_service_window.moc"
