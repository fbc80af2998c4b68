// Favicon fetching against a real HTTP server on 127.0.0.1. Each test has a server of its own:
// icons are kept per site (scheme, host and port), and a site whose icon could not be had is
// not asked again in the same run.
#include "browser/favorites_history/favicon.h"
#include "common/global.h"
#include "common/qrn_function.h"
#include "tests/favorites_history/recorded_messages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{

QByteArray PngIcon(const QColor &colour = Qt::red)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int ThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class FaviconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void candidatesInOrder_data();
    void candidatesInOrder();
    void pagesOfASiteShareItsIcon();
    void engineIconIsStoredWithoutFetching();
    void aboutBlankNeverFetches();
    void requestsForOneIconShareOneFetch();
    void manySitesOnASlowHostUseFewThreads();
    void oversizedIconIsRefused();

private:
    void writeSiteFile(const QString &path, const QByteArray &content);
    QStringList requestedPaths() const;
    QString pageUrl() const { return m_server->url(QStringLiteral("dir/page.html")); }

    TestEnv m_env;
    QString m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    const QByteArray m_icon = PngIcon();
};

void FaviconTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY(m_icon.contains('\0'));
    ProductDataFolder = m_env.root() + QStringLiteral("Quorinza/");
    QVERIFY(QDir().mkpath(ProductDataFolder));
}

// Each test starts with an empty site on a new port, no request seen and no icon file.
void FaviconTest::init()
{
    static int count = 0;
    m_site = m_env.root() + QStringLiteral("site%1/").arg(++count);
    QVERIFY(QDir().mkpath(m_site));
    m_server = std::make_unique<LocalHttpServer>(m_site);
    QVERIFY(m_server->isRunning());
}

void FaviconTest::cleanup()
{
    QVERIFY(WaitForFaviconFetches(30000));
    m_server.reset();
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
    QTest::addColumn<QString>("iconUrl");       // the icon address the engine named, if any
    QTest::addColumn<QStringList>("icons");     // files that hold a real icon
    QTest::addColumn<QStringList>("htmlIcons"); // "icons" that are really HTML pages
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("found");

    QTest::newRow("site root") << "" << QStringList{"favicon.ico", "dir/favicon.ico"} << QStringList{}
                               << QStringList{"/favicon.ico"} << true;
    QTest::newRow("page folder after a refused root")
        << "" << QStringList{"dir/favicon.ico"} << QStringList{"favicon.ico"}
        << QStringList{"/favicon.ico", "/dir/favicon.ico"} << true;
    QTest::newRow("every answer is HTML")
        << "" << QStringList{} << QStringList{"favicon.ico", "dir/favicon.ico"}
        << QStringList{"/favicon.ico", "/dir/favicon.ico"} << false;
    QTest::newRow("the icon the engine named") << "icons/a.ico" << QStringList{"icons/a.ico", "favicon.ico"}
                                               << QStringList{} << QStringList{"/icons/a.ico"} << true;
    QTest::newRow("only the icon the engine named")
        << "icons/missing.ico" << QStringList{"favicon.ico"} << QStringList{}
        << QStringList{"/icons/missing.ico"} << false;
}

// The page itself is never fetched again; a site without an icon is not asked twice in a run.
void FaviconTest::candidatesInOrder()
{
    QFETCH(QString, iconUrl);
    QFETCH(QStringList, icons);
    QFETCH(QStringList, htmlIcons);
    QFETCH(QStringList, requests);
    QFETCH(bool, found);

    writeSiteFile(QStringLiteral("dir/page.html"), "<link rel='shortcut icon' href='/icons/linked.ico'>");
    for (const QString &icon : icons)
        writeSiteFile(icon, m_icon);
    for (const QString &fake : htmlIcons)
        writeSiteFile(fake, "<html><body>Not here</body></html>");

    RecordedMessages receiver;
    const QString named = iconUrl.isEmpty() ? QString() : m_server->url(iconUrl);
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfTab, &receiver, named));
    QVERIFY(WaitForFaviconFetches(30000));
    QCoreApplication::sendPostedEvents(&receiver);

    QCOMPARE(requestedPaths(), requests);
    const QString iconFile = ProductDataFolder + Md5Hex(m_server->url()) + QStringLiteral(".ico");
    QCOMPARE(FaviconFile(pageUrl()), iconFile);
    QCOMPARE(QFileInfo::exists(iconFile), found);
    if (found) {
        QFile file(iconFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_icon);
        QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), 1);
        QCOMPARE(receiver.ofType(WM_FAVICON_READY).first().param, int(FaviconOfTab));
    } else {
        QVERIFY(receiver.messages.isEmpty());
    }

    // Asked again: the file answers at once, or the failure is remembered; nothing is fetched.
    receiver.messages.clear();
    QVERIFY(!RequestFavicon(pageUrl(), FaviconOfFavorite, &receiver));
    // A fetch started anyway would have asked the server before it ended.
    QVERIFY(WaitForFaviconFetches(30000));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), found ? 1 : 0);
    QCOMPARE(requestedPaths(), requests);
}

void FaviconTest::pagesOfASiteShareItsIcon()
{
    writeSiteFile(QStringLiteral("favicon.ico"), m_icon);
    RecordedMessages receiver;
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfTab, &receiver));
    QVERIFY(WaitForFaviconFetches(30000));
    for (const char *other : {"other/page.html?x=1", "", "dir/page.html#top"})
        QVERIFY(!RequestFavicon(m_server->url(QLatin1String(other)), FaviconOfTab, &receiver));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), 4);
    QCOMPARE(requestedPaths(), QStringList{"/favicon.ico"});
}

void FaviconTest::engineIconIsStoredWithoutFetching()
{
    RecordedMessages receiver;
    QVERIFY(!StoreEngineFavicon(pageUrl(), QIcon(), FaviconOfTab, &receiver));
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::green);
    QVERIFY(StoreEngineFavicon(pageUrl(), QIcon(pixmap), FaviconOfTab, &receiver));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), 1);

    const QImage stored(FaviconFile(pageUrl()));
    QCOMPARE(stored.size(), QSize(32, 32));
    QCOMPARE(stored.pixelColor(5, 5), QColor(Qt::green));
    // Other pages of the site have it at once.
    QVERIFY(!RequestFavicon(m_server->url(QStringLiteral("x.html")), FaviconOfFavorite, &receiver));
    QVERIFY(requestedPaths().isEmpty());
}

void FaviconTest::aboutBlankNeverFetches()
{
    RecordedMessages receiver;
    for (const char *blank : {"about:blank", "About:Blank"}) {
        QVERIFY(!RequestFavicon(blank, FaviconOfTab, &receiver));
        QVERIFY(!StoreEngineFavicon(blank, QIcon(QPixmap(16, 16)), FaviconOfTab, &receiver));
    }
    QCoreApplication::sendPostedEvents(&receiver);
    QVERIFY(receiver.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(FaviconFile("about:blank")));
}

// Title changes ask again and again while the first fetch runs; the tab strip and the
// favorites bar may want the same icon. One fetch serves them all, and a receiver that is
// gone by then is left out.
void FaviconTest::requestsForOneIconShareOneFetch()
{
    writeSiteFile(QStringLiteral("favicon.ico"), m_icon);

    RecordedMessages tabs;
    RecordedMessages favorites;
    auto gone = std::make_unique<RecordedMessages>();
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfTab, &tabs));
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfTab, &tabs));
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfFavorite, &favorites));
    QVERIFY(RequestFavicon(pageUrl(), FaviconOfTab, gone.get()));
    gone.reset();
    QVERIFY(WaitForFaviconFetches(30000));
    QCoreApplication::sendPostedEvents();

    QCOMPARE(requestedPaths(), QStringList{"/favicon.ico"});
    QCOMPARE(tabs.ofType(WM_FAVICON_READY).size(), 1);
    QCOMPARE(tabs.ofType(WM_FAVICON_READY).first().param, int(FaviconOfTab));
    QCOMPARE(favorites.ofType(WM_FAVICON_READY).size(), 1);
    QCOMPARE(favorites.ofType(WM_FAVICON_READY).first().param, int(FaviconOfFavorite));
}

// 300 favorites of different sites whose icons come slowly: a few threads fetch them all.
void FaviconTest::manySitesOnASlowHostUseFewThreads()
{
    QByteArray slowIcon = m_icon;
    slowIcon.append(QByteArray(40 * 1024, '\0'));
    writeSiteFile(QStringLiteral("slow.ico"), slowIcon);
    const QString iconUrl = m_server->url(QStringLiteral("slow.ico?slow=30"));

    const int before = ThreadCount();
    int most = before;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&most] { most = std::max(most, ThreadCount()); });
    sampler.start(5);
    RecordedMessages receiver;
    constexpr int Sites = 300;
    for (int i = 0; i < Sites; ++i)
        QVERIFY(RequestFavicon(QStringLiteral("http://site%1.test/page").arg(i), FaviconOfFavorite, &receiver,
                               iconUrl));
    QTRY_COMPARE_WITH_TIMEOUT(requestedPaths().size(), Sites, 60000);
    QVERIFY(WaitForFaviconFetches(30000));
    sampler.stop();
    QCoreApplication::sendPostedEvents(&receiver);

    QCOMPARE(receiver.ofType(WM_FAVICON_READY).size(), Sites);
    QVERIFY2(most - before <= 6, qPrintable(QStringLiteral("%1 more threads").arg(most - before)));
}

// With and without a length announced, a body beyond the cap is dropped, not stored.
void FaviconTest::oversizedIconIsRefused()
{
    QByteArray huge = m_icon;
    huge.append(QByteArray(3 * 1024 * 1024, '\0'));
    writeSiteFile(QStringLiteral("huge.ico"), huge);
    RecordedMessages receiver;
    const QStringList pages{"http://big1.test/", "http://big2.test/"};
    QVERIFY(RequestFavicon(pages[0], FaviconOfTab, &receiver, m_server->url(QStringLiteral("huge.ico"))));
    QVERIFY(RequestFavicon(pages[1], FaviconOfTab, &receiver,
                           m_server->url(QStringLiteral("huge.ico?nolength"))));
    QVERIFY(WaitForFaviconFetches(30000));
    QCoreApplication::sendPostedEvents(&receiver);
    QVERIFY(receiver.messages.isEmpty());
    for (const QString &page : pages)
        QVERIFY(!QFileInfo::exists(FaviconFile(page)));
}

QTEST_MAIN(FaviconTest)
#include "favicon_test.moc"
