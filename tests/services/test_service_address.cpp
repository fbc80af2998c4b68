// How far the browser trusts the configured service address, the warning owed once for a
// plain http:// service on another computer, and the page shown when the service is away.
#include "browser/services/service_endpoints.h"
#include "common/platform_integration.h"
#include "tests/support/test_env.h"

#include <QSettings>
#include <QTest>
#include <QUrl>

class TestServiceAddress : public QObject
{
    Q_OBJECT

    TestEnv m_env;

private slots:
    void protectedAddress_data()
    {
        // Protected means https with a host, or http to the loopback: any 127.x.x.x address,
        // localhost in any case, or [::1].
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("https") << "https://lumetta.intranet.example:8443/" << true;
        QTest::newRow("https in capitals") << "HTTPS://LUMETTA.INTRANET.EXAMPLE/" << true;
        QTest::newRow("https to an address") << "https://192.168.1.10/" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8088/" << true;
        QTest::newRow("loopback network") << "http://127.8.9.10:8088/" << true;
        QTest::newRow("localhost") << "http://localhost:8088/" << true;
        QTest::newRow("localhost in capitals") << "http://LocalHost/" << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8088/" << true;
        QTest::newRow("intranet host") << "http://lumetta.intranet.example:8088/" << false;
        QTest::newRow("private address") << "http://192.168.1.10:8088/" << false;
        QTest::newRow("any address") << "http://0.0.0.0:8088/" << false;
        QTest::newRow("IPv6 address") << "http://[2001:db8::1]/" << false;
        // These look like the loopback as text but name other hosts; in the user-part row QUrl
        // takes service.example.com as the host.
        QTest::newRow("name starting like the loopback") << "http://127.0.0.1.example.com/" << false;
        QTest::newRow("name starting like localhost") << "http://localhost.example.com/" << false;
        QTest::newRow("user part naming the loopback") << "http://127.0.0.1@service.example.com/" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
        // https with an empty host still counts as unprotected.
        QTest::newRow("no host") << "https:///" << false;
        QTest::newRow("empty") << "" << false;
    }

    void protectedAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, isProtected);
        QCOMPARE(ServiceAddressIsProtected(QUrl(address)), isProtected);
    }

    // Said once per address; a protected address or no service is owed nothing.
    void noticeOncePerAddress()
    {
        // The file keeps which addresses have been warned about, so a second call for one of them
        // can stay silent.
        const QString state = m_env.root() + QStringLiteral("notices.ini");
        const QString exposed = QStringLiteral("http://lumetta.intranet.example:8088/");
        const QString notice = TakeServiceAddressNotice(exposed, state);
        QVERIFY(notice.contains(exposed));
        QVERIFY(notice.contains(QStringLiteral("篡改")));
        QVERIFY(notice.contains(QStringLiteral("https://")));
        // Asked again for the same address, nothing more is owed.
        QCOMPARE(TakeServiceAddressNotice(exposed, state), QString());

        const QString moved = QStringLiteral("http://192.168.1.10:8088/");
        // A different exposed address gets its own notice even though one was already given.
        QVERIFY(TakeServiceAddressNotice(moved, state).contains(moved));
        // https, loopback and no service at all never produce a notice.
        for (const QString &quiet : {QStringLiteral("https://lumetta.intranet.example/"),
                                     QStringLiteral("http://127.0.0.1:8088/"), QString()})
            QCOMPARE(TakeServiceAddressNotice(quiet, state), QString());
    }

    // Names the address and where it is set, with the address's markup escaped; only pages of
    // the configured service get it.
    void unreachablePage()
    {
        const QString base = QStringLiteral("http://svc.example:8088/a<b>/");
        // ServiceFailurePage reads the configured base from the program's settings file, so the
        // base is written there first; its path holds <b> to test escaping.
        QSettings(ProgramSettingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Service/BaseUrl"), base);
        const QString page = ServiceFailurePage(QUrl(base + QStringLiteral("home/index.php?s=/Index/down1")));
        QVERIFY(page.contains(QStringLiteral("<title>无法连接在线服务</title>")));
        QVERIFY(page.contains(QStringLiteral("http://svc.example:8088/a&lt;b&gt;/")));
        // The raw <b> from the address must not reach the page as markup.
        QVERIFY(!page.contains(QStringLiteral("<b>")));
        QVERIFY(page.contains(ProgramSettingsFile()));
        // The page carries the settings file's path and the ini lines that set the address.
        QVERIFY(page.contains(QStringLiteral("[Service]\nBaseUrl=")));
        // An address outside the configured base gets an empty page.
        QCOMPARE(ServiceFailurePage(QUrl(QStringLiteral("http://other.example/"))), QString());
    }
};

QTEST_GUILESS_MAIN(TestServiceAddress)
#include "test_service_address.moc"
