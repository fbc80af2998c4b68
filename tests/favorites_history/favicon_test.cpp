// Favicon fetching against a real HTTP server on 127.0.0.1.
#include "browser/favorites_history/favicon.h"
#include "common/global.h"
#include "common/qrn_function.h"
#include "tests/favorites_history/recorded_messages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <memory>

namespace
{

QByteArray PngIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class FaviconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void candidatesInOrder_data();
    void candidatesInOrder();
    void aboutBlankNeverFetches();
    void requestsForOneIconShareOneFetch();

private:
    void writeSiteFile(const QString &path, const QByteArray &content);
    QStringList requestedPaths() const;

    TestEnv m_env;
    QString m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    const QByteArray m_icon = PngIcon();
};

void FaviconTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY(m_icon.contains('\0'));
    m_site = m_env.root() + QStringLiteral("site/");
    QVERIFY(QDir().mkpath(m_site));
    m_server = std::make_unique<LocalHttpServer>(m_site);
    QVERIFY(m_server->isRunning());
    ProductDataFolder = m_env.root() + QStringLiteral("Quorinza/");
}

// Each test starts with an empty site, no request seen and no icon file.
void FaviconTest::init()
{
    QDir site(m_site);
    for (const QString &entry : site.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo info(site.filePath(entry));
        QVERIFY(info.isDir() ? QDir(info.filePath()).removeRecursively() : QFile::remove(info.filePath()));
    }
    QVERIFY(QDir(ProductDataFolder).removeRecursively());
    QVERIFY(QDir().mkpath(ProductDataFolder));
}

void FaviconTest::writeSiteFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(m_site + path).absolutePath()));
    QFile file(m_site + path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QStringList FaviconTest::requestedPaths() const
{
    QStringList paths;
    for (const QJsonObject &request : m_server->requests())
        paths.append(request.value(QStringLiteral("path")).toString());
    return paths;
}

void FaviconTest::candidatesInOrder_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("icons");     // files that hold a real icon
    QTest::addColumn<QStringList>("htmlIcons"); // "icons" that are really HTML pages
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("found");

    const QString page = QStringLiteral("/dir/page.html");
    QTest::newRow("single-quoted link, root-relative href")
        << "<html><head><link rel='shortcut icon' href='/icons/a.ico'></head></html>"
        << QStringList{"icons/a.ico"} << QStringList{} << QStringList{page, "/icons/a.ico"} << true;
    QTest::newRow("protocol-relative href")
        << "<LINK REL='SHORTCUT ICON' TYPE='image/png' HREF='//{host}/icons/b.ico'>"
        << QStringList{"icons/b.ico"} << QStringList{} << QStringList{page, "/icons/b.ico"} << true;
    QTest::newRow("page-relative href")
        << "<link href=\"c.ico\" rel=\"shortcut icon\">" << QStringList{"dir/c.ico"} << QStringList{}
        << QStringList{page, "/dir/c.ico"} << true;
    QTest::newRow("no link: site root") << "<html></html>" << QStringList{"favicon.ico", "dir/favicon.ico"}
                                        << QStringList{} << QStringList{page, "/favicon.ico"} << true;
    QTest::newRow("no link: page folder after a refused root")
        << "<html></html>" << QStringList{"dir/favicon.ico"} << QStringList{}
        << QStringList{page, "/favicon.ico", "/dir/favicon.ico"} << true;
    QTest::newRow("missing linked icon falls back to the root")
        << "<link rel='shortcut icon' href='/icons/missing.ico'>" << QStringList{"favicon.ico"}
        << QStringList{} << QStringList{page, "/icons/missing.ico", "/favicon.ico"} << true;
    QTest::newRow("every answer is HTML")
        << "<link rel='shortcut icon' href='/icons/fake.ico'>" << QStringList{}
        << QStringList{"icons/fake.ico", "favicon.ico"}
        << QStringList{page, "/icons/fake.ico", "/favicon.ico", "/dir/favicon.ico"} << false;
}

void FaviconTest::candidatesInOrder()
{
    QFETCH(QString, html);
    QFETCH(QStringList, icons);
    QFETCH(QStringList, htmlIcons);
    QFETCH(QStringList, requests);
    QFETCH(bool, found);

    const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server->url()).port());
    writeSiteFile(QStringLiteral("dir/page.html"), html.replace(QStringLiteral("{host}"), host).toUtf8());
    for (const QString &icon : icons)
        writeSiteFile(icon, m_icon);
    for (const QString &fake : htmlIcons)
        writeSiteFile(fake, "<html><body>Not here</body></html>");

    RecordedMessages receiver;
    const QString pageUrl = m_server->url(QStringLiteral("dir/page.html"));
    QPointer<TFavIconDownload> fetch = RequestFavicon(pageUrl, FaviconOfTab, &receiver);
    QVERIFY(fetch);
    QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), 30000);
    QCoreApplication::sendPostedEvents(&receiver);

    QCOMPARE(requestedPaths(), requests);
    const QString iconFile = ProductDataFolder + Md5Hex(pageUrl) + QStringLiteral(".ico");
    QCOMPARE(FaviconFile(pageUrl), iconFile);
    QVERIFY(QFileInfo::exists(iconFile));
    QFile file(iconFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (found) {
        QCOMPARE(file.readAll(), m_icon);
        QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), 1);
        QCOMPARE(receiver.ofType(WM_FAVICON_READY).first().param, int(FaviconOfTab));
    } else {
        QVERIFY(!file.readAll().contains('\0'));
        QVERIFY(receiver.messages.isEmpty());
    }

    // The file, even a refused one, now answers at once and nothing is fetched again.
    receiver.messages.clear();
    QVERIFY(!RequestFavicon(pageUrl, FaviconOfFavorite, &receiver));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), 1);
    QCOMPARE(receiver.ofType(WM_FAVICON_READY).first().param, int(FaviconOfFavorite));
    QTest::qWait(200);
    QCOMPARE(requestedPaths(), requests);
}

void FaviconTest::aboutBlankNeverFetches()
{
    RecordedMessages receiver;
    for (const char *blank : {"about:blank", "About:Blank"})
        QVERIFY(!RequestFavicon(blank, FaviconOfTab, &receiver));
    QCoreApplication::sendPostedEvents(&receiver);
    QVERIFY(receiver.messages.isEmpty());
    QVERIFY(QDir(ProductDataFolder).isEmpty());
}

// Title changes ask again and again while the first fetch runs; the tab strip and the
// favorites bar may want the same icon. One fetch serves them all, and a receiver that is
// gone by then is left out.
void FaviconTest::requestsForOneIconShareOneFetch()
{
    writeSiteFile(QStringLiteral("dir/page.html"), "<html></html>");
    writeSiteFile(QStringLiteral("favicon.ico"), m_icon);
    const QString pageUrl = m_server->url(QStringLiteral("dir/page.html"));

    RecordedMessages tabs;
    RecordedMessages favorites;
    auto gone = std::make_unique<RecordedMessages>();
    QPointer<TFavIconDownload> fetch = RequestFavicon(pageUrl, FaviconOfTab, &tabs);
    QVERIFY(fetch);
    QVERIFY(!RequestFavicon(pageUrl, FaviconOfTab, &tabs));
    QVERIFY(!RequestFavicon(pageUrl, FaviconOfFavorite, &favorites));
    QVERIFY(!RequestFavicon(pageUrl, FaviconOfTab, gone.get()));
    gone.reset();
    QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), 30000);
    QCoreApplication::sendPostedEvents();

    QCOMPARE(requestedPaths(), (QStringList{"/dir/page.html", "/favicon.ico"}));
    QCOMPARE(tabs.ofType(WM_FAVICON_READY).size(), 1);
    QCOMPARE(tabs.ofType(WM_FAVICON_READY).first().param, int(FaviconOfTab));
    QCOMPARE(favorites.ofType(WM_FAVICON_READY).size(), 1);
    QCOMPARE(favorites.ofType(WM_FAVICON_READY).first().param, int(FaviconOfFavorite));
}

QTEST_MAIN(FaviconTest)
#include "favicon_test.moc"
