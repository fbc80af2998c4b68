/*
 * Tests TDomainKernel, which keeps a per-host choice of engine (KernelIe or KernelChromium) in the
 * sb_domain_kernel table of a TDb and answers FindKernel and IsListedForIe for an address. Each
 * test opens a fresh data file from TestEnv, which already holds shipped rows, so nothing carries
 * over between tests. Some tests close and reopen the same file to tell what StoreKernel wrote to
 * the table from what only lives in memory, such as hosts added by AddServiceDomains. A lookup
 * with no match shows as an empty Domain.
 */
#include "browser/engines/domain_kernel.h"
#include "browser/store/db.h"
#include "tests/support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace
{
// Counts the stored rows for one host key, giving -1 when the query fails so a failed query can
// never pass as zero rows.
int rowsFor(TDb &db, const QString &host)
{
    const auto rows =
        db.Query(QStringLiteral("SELECT kernel FROM sb_domain_kernel WHERE domain = ?"), {host});
    return rows ? rows->Count() : -1;
}
} // namespace

class TestDomainKernel : public QObject
{
    Q_OBJECT
private slots:
    void shippedRowsOpenInIe();
    void hostsAreKeptApart_data();
    void hostsAreKeptApart();
    void blankAndAboutBlankStoreNothing_data();
    void blankAndAboutBlankStoreNothing();
    void choiceSurvivesReopeningTheFile();
    void quoteInHostIsStored();
    void serviceDomainsStayInMemory();
    void onlyWebAddressesOfListedHostsAreListed_data();
    void onlyWebAddressesOfListedHostsAreListed();

private:
    TestEnv m_env;
};

// A fresh file already sends two addresses to IE, one of them with another program's scheme, while
// an unlisted host finds nothing.
void TestDomainKernel::shippedRowsOpenInIe()
{
    TDb db;
    QVERIFY(db.Open(m_env.freshDataFile()));
    TDomainKernel kernels(db);
    QCOMPARE(int(kernels.FindKernel(QStringLiteral("tencent://message/?uin=1")).Kernel), int(KernelIe));
    QCOMPARE(int(kernels.FindKernel(QStringLiteral("http://wpa.qq.com/msgrd?v=3")).Kernel), int(KernelIe));
    QVERIFY(kernels.FindKernel(QStringLiteral("http://example.com/")).Domain.isEmpty());
}

void TestDomainKernel::hostsAreKeptApart_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("looked");
    QTest::addColumn<bool>("found");
    // Keys match exactly: a www label, letter case and a port each make a different host; only
    // http and https share one, and every ftp address shares one key.
    QTest::newRow("www label differs") << "http://example.com/a"
                                       << "http://www.example.com/a" << false;
    QTest::newRow("letter case differs") << "http://Example.com/a"
                                         << "http://example.com/a" << false;
    QTest::newRow("http and https share") << "http://example.com/a"
                                          << "https://example.com/b" << true;
    QTest::newRow("port differs") << "http://example.com:8080/"
                                  << "http://example.com/" << false;
    QTest::newRow("every ftp address shares ftp:") << "ftp://one.org/x"
                                                   << "ftp://two.org/y" << true;
}

void TestDomainKernel::hostsAreKeptApart()
{
    QFETCH(QString, stored);
    QFETCH(QString, looked);
    QFETCH(bool, found);
    TDb db;
    QVERIFY(db.Open(m_env.freshDataFile()));
    TDomainKernel kernels(db);
    kernels.StoreKernel(stored, KernelIe);
    // A lookup counts as found when Domain is not empty.
    QCOMPARE(!kernels.FindKernel(looked).Domain.isEmpty(), found);
}

void TestDomainKernel::blankAndAboutBlankStoreNothing_data()
{
    QTest::addColumn<QString>("url");
    // Empty, blank-only and about:blank addresses, in any case and with padding, must add no row.
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("about:blank") << "about:blank";
    QTest::newRow("ABOUT:BLANK padded") << "  ABOUT:Blank ";
}

void TestDomainKernel::blankAndAboutBlankStoreNothing()
{
    QFETCH(QString, url);
    TDb db;
    QVERIFY(db.Open(m_env.freshDataFile()));
    TDomainKernel kernels(db);
    kernels.StoreKernel(url, KernelIe);
    const auto rows = db.Query(QStringLiteral("SELECT COUNT(*) AS n FROM sb_domain_kernel"));
    // 2 is the count a fresh file starts with, so any stored row would raise it.
    QCOMPARE(rows->FieldAsInteger(QStringLiteral("n")), qint64(2));
}

void TestDomainKernel::choiceSurvivesReopeningTheFile()
{
    const QString file = m_env.freshDataFile();
    {
        TDb db;
        QVERIFY(db.Open(file));
        TDomainKernel kernels(db);
        kernels.StoreKernel(QStringLiteral("http://bank.example.cn/login"), KernelIe);
        // A second choice for the same host replaces the first: one row stays, and after reopening
        // the later choice, Chromium, is the one found.
        kernels.StoreKernel(QStringLiteral("http://bank.example.cn/other"), KernelChromium);
        kernels.StoreKernel(QStringLiteral("http://old.example.cn/"), KernelIe);
        QCOMPARE(rowsFor(db, QStringLiteral("bank.example.cn")), 1);
    }
    TDb db;
    QVERIFY(db.Open(file));
    TDomainKernel kernels(db);
    QCOMPARE(int(kernels.FindKernel(QStringLiteral("https://bank.example.cn/")).Kernel), int(KernelChromium));
    // An address without a scheme still finds its host.
    QCOMPARE(int(kernels.FindKernel(QStringLiteral("old.example.cn/x")).Kernel), int(KernelIe));
}

void TestDomainKernel::quoteInHostIsStored()
{
    const QString file = m_env.freshDataFile();
    // A quote in the host must go into the file and come back out unchanged.
    const QString url = QStringLiteral("http://a'b.example/x");
    {
        TDb db;
        QVERIFY(db.Open(file));
        TDomainKernel(db).StoreKernel(url, KernelIe);
    }
    TDb db;
    QVERIFY(db.Open(file));
    QCOMPARE(int(TDomainKernel(db).FindKernel(url).Kernel), int(KernelIe));
}

void TestDomainKernel::serviceDomainsStayInMemory()
{
    const QString file = m_env.freshDataFile();
    {
        TDb db;
        QVERIFY(db.Open(file));
        TDomainKernel kernels(db);
        // The list mixes a usable entry with an object that has no "domain", and a value that is
        // no array follows; the test only needs the usable host found afterwards and no failure.
        const QJsonArray list{QJsonObject{{QStringLiteral("domain"), QStringLiteral("svc.example.com")}},
                              QJsonObject{}};
        kernels.AddServiceDomains(list);
        kernels.AddServiceDomains(QJsonValue(QStringLiteral("not an array")));
        QCOMPARE(int(kernels.FindKernel(QStringLiteral("http://svc.example.com/")).Kernel), int(KernelIe));
        // The user's choice for a service host holds for this run only: the update finds no row.
        kernels.StoreKernel(QStringLiteral("http://svc.example.com/"), KernelChromium);
        QCOMPARE(int(kernels.FindKernel(QStringLiteral("http://svc.example.com/")).Kernel),
                 int(KernelChromium));
        // The choice made for a service host changes the lookup but writes no row, so reopening
        // the file finds nothing for it.
        QCOMPARE(rowsFor(db, QStringLiteral("svc.example.com")), 0);
    }
    TDb db;
    QVERIFY(db.Open(file));
    QVERIFY(TDomainKernel(db).FindKernel(QStringLiteral("http://svc.example.com/")).Domain.isEmpty());
}

void TestDomainKernel::onlyWebAddressesOfListedHostsAreListed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("listed");
    // Only http and https addresses, with the scheme in any case, whose host is stored for IE or
    // comes from the service list count as listed.
    QTest::newRow("listed host") << "http://ie.example/a" << true;
    QTest::newRow("listed host over https") << "HTTPS://ie.example/b" << true;
    QTest::newRow("host stored for Chromium") << "http://chrome.example/" << false;
    QTest::newRow("unknown host") << "http://other.example/" << false;
    QTest::newRow("host from the service list") << "http://service.example/x" << true;
    // A shipped row names another program's scheme: such an address is no page to show.
    QTest::newRow("listed scheme of another program") << "tencent://message/?uin=1" << false;
    // A file address is never listed, even though a file address was stored for IE above.
    QTest::newRow("local file on a listed host text") << "file:///etc/passwd" << false;
}

void TestDomainKernel::onlyWebAddressesOfListedHostsAreListed()
{
    QFETCH(QString, url);
    QFETCH(bool, listed);
    TDb db;
    QVERIFY(db.Open(m_env.freshDataFile()));
    TDomainKernel kernels(db);
    kernels.StoreKernel(QStringLiteral("http://ie.example/"), KernelIe);
    kernels.StoreKernel(QStringLiteral("http://chrome.example/"), KernelChromium);
    // A file address stored for IE, so the file row shows that such an entry still lists nothing.
    kernels.StoreKernel(QStringLiteral("file:///home/"), KernelIe);
    QJsonObject service;
    service.insert(QStringLiteral("domain"), QStringLiteral("service.example"));
    kernels.AddServiceDomains(QJsonArray{service});
    QCOMPARE(kernels.IsListedForIe(url), listed);
}

QTEST_GUILESS_MAIN(TestDomainKernel)
#include "test_domain_kernel.moc"
