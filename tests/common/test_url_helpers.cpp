#include "common/qrn_function.h"

#include <QtTest>

class TestUrlHelpers : public QObject
{
    Q_OBJECT

private slots:
    void urlHost_data();
    void urlHost();
    void urlRoot_data();
    void urlRoot();
    void addressWithoutUserInfo_data();
    void addressWithoutUserInfo();
    void urlDirectory_data();
    void urlDirectory();
    void domainKey_data();
    void domainKey();
    void faviconFileName();
    void searchText_data();
    void searchText();
};

void TestUrlHelpers::searchText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("search");
    QTest::newRow("a word") << "weather" << true;
    QTest::newRow("words") << "weather today" << true;
    QTest::newRow("Chinese words") << "北京天气" << true;
    QTest::newRow("Chinese words with a blank") << " 北京 天气 " << true;
    QTest::newRow("blank before the dot") << "a b.c" << true;
    QTest::newRow("blank before the colon") << "ratio 1:2" << true;
    QTest::newRow("a word with a path") << "word/x" << true;
    QTest::newRow("localhost") << "localhost" << false;
    QTest::newRow("localhost in capitals") << "LocalHost" << false;
    QTest::newRow("localhost with a port") << "localhost:8080" << false;
    QTest::newRow("localhost with a path") << "localhost/x" << false;
    QTest::newRow("dotted host") << "a.b" << false;
    QTest::newRow("Chinese dotted host") << "北京.中国" << false;
    QTest::newRow("scheme") << "http://x" << false;
    QTest::newRow("about page") << "about:config" << false;
    QTest::newRow("address, then words") << "a.b c" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
}

void TestUrlHelpers::searchText()
{
    QFETCH(QString, typed);
    QFETCH(bool, search);
    QCOMPARE(IsSearchText(typed), search);
}

void TestUrlHelpers::urlHost_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::newRow("case and port kept") << "HTTP://Www.Example.com:8080/a"
                                        << "Www.Example.com:8080";
    QTest::newRow("https, blanks trimmed") << "  HTTPS://A.b:8080/x  "
                                           << "A.b:8080";
    QTest::newRow("no scheme") << "a.b/x"
                               << "a.b";
    QTest::newRow("no path") << "http://a.b"
                             << "a.b";
    QTest::newRow("query without slash stays") << "http://a.b?q=1"
                                               << "a.b?q=1";
    QTest::newRow("user part stays") << "http://user@a.b/x"
                                     << "user@a.b";
    QTest::newRow("other scheme kept") << "ftp://a.b/x"
                                       << "ftp:";
    QTest::newRow("about page") << "about:blank"
                                << "about:blank";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlHelpers::urlHost()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QCOMPARE(UrlHost(url), host);
}

void TestUrlHelpers::addressWithoutUserInfo_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kept");
    QTest::newRow("user and password") << "http://someone:secret@example.com:8080/a?b#c"
                                       << "http://example.com:8080/a?b#c";
    QTest::newRow("user only, https") << "HTTPS://someone@example.com"
                                      << "HTTPS://example.com";
    QTest::newRow("@ in the password") << "ftp://a:b@c@example.com/x"
                                       << "ftp://example.com/x";
    QTest::newRow("@ in the path") << "http://example.com/@home?u=a@b#x@y"
                                   << "http://example.com/@home?u=a@b#x@y";
    QTest::newRow("@ in a query address") << "http://example.com?next=http://a:b@c/"
                                          << "http://example.com?next=http://a:b@c/";
    QTest::newRow("no scheme") << "example.com/?next=http://a:b@c/"
                               << "example.com/?next=http://a:b@c/";
    QTest::newRow("mail address") << "mailto:someone@example.com"
                                  << "mailto:someone@example.com";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlHelpers::addressWithoutUserInfo()
{
    QFETCH(QString, address);
    QFETCH(QString, kept);
    QCOMPARE(UrlWithoutUserInfo(address), kept);
}

void TestUrlHelpers::urlRoot_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("root");
    QTest::newRow("http") << "http://example.com/b/c"
                          << "http://example.com/";
    QTest::newRow("https, lower-cased, port") << "HTTPS://Example.COM:8443/A/b?x=1"
                                              << "https://example.com:8443/";
    QTest::newRow("no slash after host") << "http://example.com"
                                         << "http://example.com/";
    QTest::newRow("query right after host") << "http://example.com?x=1"
                                            << "http://example.com/";
    QTest::newRow("fragment right after host") << "https://example.com#top"
                                               << "https://example.com/";
    QTest::newRow("scheme only") << "http://"
                                 << "";
    QTest::newRow("no scheme") << "Example.com/A/b"
                               << "example.com/";
    QTest::newRow("no slash at all") << "about:blank"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlHelpers::urlRoot()
{
    QFETCH(QString, url);
    QFETCH(QString, root);
    QCOMPARE(UrlRoot(url), root);
}

void TestUrlHelpers::urlDirectory_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("directory");
    QTest::newRow("query removed") << "http://example.com/b/c.html?x=1"
                                   << "http://example.com/b/";
    QTest::newRow("slash in query ignored") << "http://example.com/b/c?u=/x/y"
                                            << "http://example.com/b/";
    QTest::newRow("slash in fragment ignored") << "http://example.com/b/c#/x/y"
                                               << "http://example.com/b/";
    QTest::newRow("fragment before query") << "http://example.com/b/c#f?q=/x"
                                           << "http://example.com/b/";
    QTest::newRow("case kept") << "http://Example.com/B/C.html"
                               << "http://Example.com/B/";
    QTest::newRow("folder address") << "http://example.com/b/"
                                    << "http://example.com/b/";
    QTest::newRow("colon ends the search") << "mailto:someone"
                                           << "mailto:";
    QTest::newRow("no delimiter") << "example"
                                  << "";
}

void TestUrlHelpers::urlDirectory()
{
    QFETCH(QString, url);
    QFETCH(QString, directory);
    QCOMPARE(UrlDirectory(url), directory);
}

void TestUrlHelpers::domainKey_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("second-level .com.cn") << "http://www.example.com.cn/x"
                                          << "example.com.cn";
    QTest::newRow("www dropped") << "www.example.com"
                                 << "example.com";
    QTest::newRow("deep https host") << "https://a.b.example.com"
                                     << "example.com";
    QTest::newRow("already a key") << "example.com"
                                   << "example.com";
    QTest::newRow("lower-cased") << "HTTP://WWW.Example.NET.CN/A"
                                 << "example.net.cn";
    QTest::newRow("province ending") << "https://news.example.gd.cn/a"
                                     << "example.gd.cn";
    QTest::newRow("plain .cn") << "http://www.example.cn"
                               << "example.cn";
    QTest::newRow("any country ending") << "www.example.de"
                                        << "example.de";
    QTest::newRow("two-level country ending") << "https://shop.example.co.uk/x"
                                              << "example.co.uk";
    QTest::newRow("port and user dropped") << "http://user@WWW.example.com:8080/a"
                                           << "example.com";
    // Sites under a shared hosting suffix are separate sites.
    QTest::newRow("hosted site a") << "https://a.github.io/x"
                                   << "a.github.io";
    QTest::newRow("hosted site b") << "b.github.io"
                                   << "b.github.io";
    QTest::newRow("a public suffix is its own key") << "github.io"
                                                    << "github.io";
    QTest::newRow("single label") << "http://localhost:8080/"
                                  << "localhost";
    QTest::newRow("IPv4 address") << "http://127.0.0.1:8088/a"
                                  << "127.0.0.1";
    QTest::newRow("IPv6 address") << "http://[::1]:8088/a"
                                  << "[::1]";
    QTest::newRow("trailing dot") << "www.example.com."
                                  << "example.com";
    QTest::newRow("empty") << ""
                           << "";
    // Text after the host never lends another site's key to an address.
    QTest::newRow("scheme text in path") << "http://12345678bank.com/https://x"
                                         << "12345678bank.com";
    QTest::newRow("domain text in query") << "http://evil.com?x=.bank.com"
                                          << "evil.com";
    QTest::newRow("domain text in fragment") << "https://evil.com#.bank.com"
                                             << "evil.com";
}

void TestUrlHelpers::domainKey()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QCOMPARE(DomainKey(url), key);
}

void TestUrlHelpers::faviconFileName()
{
    const QString site = QStringLiteral("a6bf1757fff057f266b697df9cf176fd.ico");
    QCOMPARE(FaviconFileName(QStringLiteral("http://example.com/")), site);
    // Every page of a site shares the site's icon; another port is another site.
    QCOMPARE(FaviconFileName(QStringLiteral("http://Example.com/a/b.html?q=1")), site);
    QCOMPARE(FaviconFileName(QStringLiteral("http://example.com")), site);
    QVERIFY(FaviconFileName(QStringLiteral("http://example.com:8080/")) != site);
    QCOMPARE(FaviconFileName(QStringLiteral("about:blank")), Md5Hex(QStringLiteral("about:blank")) + ".ico");
}

QTEST_GUILESS_MAIN(TestUrlHelpers)
#include "test_url_helpers.moc"
