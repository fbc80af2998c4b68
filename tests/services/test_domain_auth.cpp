// Classification of addresses by the service's safe and unsafe lists.
#include "browser/services/domain_auth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <thread>

namespace
{
// JSON written with single quotes.
QJsonValue lists(const char *json)
{
    // Every single quote becomes a double quote before parsing, so a value cannot itself hold an
    // apostrophe; text that does not parse to an object yields an empty object.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}
} // namespace

class TestDomainAuth : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("safe, another host of the site") << "http://news.example.com/a" << 0 << "Example";
        QTest::newRow("safe, two-level ending") << "https://example.com.cn" << 0 << "Example CN";
        QTest::newRow("listed in both: safe wins") << "https://www.both.org/" << 0 << "Both";
        QTest::newRow("unsafe, letter case") << "HTTP://WWW.Bad.Net/x" << 1 << "";
        QTest::newRow("unsafe, listed in upper case") << "http://upper.com" << 1 << "";
        QTest::newRow("unknown") << "http://www.other.com/" << 2 << "";
        QTest::newRow("hosted site certified") << "https://good.github.io/" << 0 << "Good pages";
        // Under github.io the listed host itself is what matches: evil.github.io shares its ending
        // with good.github.io yet stays unknown.
        QTest::newRow("its neighbour is not") << "https://evil.github.io/" << 2 << "";
        QTest::newRow("empty address") << "" << 2 << "";
    }

    void lookup()
    {
        QFETCH(QString, url);
        QFETCH(int, code);
        QFETCH(QString, name);
        TDomainAuth auth;
        // bad.net appears twice in UnSafe and Load must still return true, unlike a repeated Safe
        // key in duplicateSafeKey.
        QVERIFY(auth.Load(lists("{'Safe':[{'domain':'www.example.com','name':'Example'},"
                                "{'domain':'http://www.example.com.cn/news','name':'Example CN'},"
                                "{'domain':'both.org','name':'Both'},"
                                "{'domain':'good.github.io','name':'Good pages'}],"
                                "'UnSafe':['bad.net','both.org','UPPER.COM','bad.net']}")));
        // Seeded so the test can see that Lookup writes the name only for a safe result; unsafe
        // and unknown rows must leave it as it was.
        QString found = QStringLiteral("unchanged");
        QCOMPARE(auth.Lookup(url, &found), code);
        QCOMPARE(found, code == 0 ? name : QStringLiteral("unchanged"));
    }

    void beforeLoadEverythingIsUnknown()
    {
        const TDomainAuth auth;
        QCOMPARE(auth.Lookup(QStringLiteral("http://www.example.com/")), int(TDomainAuth::Unknown));
    }

    // A repeated safe key ends the load there: what came before stays, nothing after it.
    void duplicateSafeKey()
    {
        TDomainAuth auth;
        QVERIFY(!auth.Load(lists("{'Safe':[{'domain':'a.example.com','name':'First'},"
                                 "{'domain':'https://b.example.com','name':'Second'},"
                                 "{'domain':'later.com','name':'Later'}],"
                                 "'UnSafe':['bad.net']}")));
        QString name;
        QCOMPARE(auth.Lookup(QStringLiteral("example.com"), &name), int(TDomainAuth::Safe));
        QCOMPARE(name, QStringLiteral("First"));
        QCOMPARE(auth.Lookup(QStringLiteral("later.com")), int(TDomainAuth::Unknown));
        // bad.net comes back unknown, not unsafe: the UnSafe list is not loaded either.
        QCOMPARE(auth.Lookup(QStringLiteral("bad.net")), int(TDomainAuth::Unknown));
    }

    // Lookups on one thread while the lists load on another.
    void loadWhileLooking()
    {
        QJsonArray safe;
        // 5000 entries keep the loader busy long enough for the lookups below to overlap it;
        // site4999 is the last entry.
        for (int i = 0; i < 5000; ++i)
            safe.append(QJsonObject{{"domain", QStringLiteral("site%1.com").arg(i)}, {"name", "n"}});
        TDomainAuth auth;
        std::thread loader([&] {
            auth.Load(QJsonObject{{"Safe", safe}, {"UnSafe", QJsonArray{"bad.net"}}});
        });
        for (int i = 0; i < 20000; ++i) {
            const int code = auth.Lookup(QStringLiteral("http://site4999.com/"));
            // Mid-load a lookup may see the entry or not, but it must never answer anything but
            // Safe or Unknown.
            QVERIFY(code == TDomainAuth::Safe || code == TDomainAuth::Unknown);
        }
        // The thread captures auth by reference, so it must be joined before auth leaves scope.
        loader.join();
        QCOMPARE(auth.Lookup(QStringLiteral("http://site4999.com/")), int(TDomainAuth::Safe));
    }
};

QTEST_GUILESS_MAIN(TestDomainAuth)
#include "test_domain_auth.moc"
