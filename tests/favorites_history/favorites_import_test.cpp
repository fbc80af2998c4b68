// Importing on a worker, and bookmarks of other browsers' profiles found under the user's folders.
#include "browser/favorites_history/browser_profiles.h"
#include "browser/favorites_history/favorites_import.h"
#include "tests/favorites_history/favorites_fixture.h"
#include "tests/store/raw_sqlite.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>

namespace
{

// Builds one link to feed ImportLinks. It is marked ranked only when a ranking is given, so
// Link("n", url) stays unranked and Link("kept again", url, "5") is ranked.
TBookmarkLink Link(const QString &name, const QString &url, const QString &ranking = QString())
{
    TBookmarkLink link;
    link.name = name;
    link.url = url;
    link.ranking = ranking;
    link.ranked = !ranking.isEmpty();
    return link;
}

// Creates the parent folders first, so profile paths such as "chromium/Profile 1/Bookmarks" can be
// written into empty folders. It succeeds only if every byte is written, so an empty array yields
// an empty file.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bookmark node shaped as the Chromium file keeps it: type "url" with name and address.
QJsonObject Url(const QString &name, const QString &url)
{
    return {{"type", "url"}, {"name", name}, {"url", url}};
}

// A folder node: type "folder" whose children are nested nodes.
QJsonObject Folder(const QString &name, const QJsonArray &children)
{
    return {{"type", "folder"}, {"name", name}, {"children", children}};
}

// A Chromium "Bookmarks" file: bar, other and mobile roots, nested folders, a duplicate and a bookmarklet.
QByteArray ChromiumBookmarks()
{
    // Bar root: a CJK-and-emoji name, then folder Work holding Deep and a javascript: bookmarklet.
    // Other root: a link with an empty name, and a second link to the cn address. The third root,
    // keyed "synced", is titled Mobile.
    const QJsonObject roots{
        {"bookmark_bar", Folder("Bookmarks bar", {Url(QString::fromUtf8("中文 😀"), "https://cn.example.com/"),
                                                  Folder("Work", {Url("Deep", "https://deep.example.com/"),
                                                                  Url("Run", "javascript:void(0)")})})},
        {"other",
         Folder("Other", {Url("", "https://noname.example.com/"), Url("Again", "https://cn.example.com/")})},
        {"synced", Folder("Mobile", {Url("Phone", "https://phone.example.com/")})},
    };
    return QJsonDocument(QJsonObject{{"version", 1}, {"roots", roots}}).toJson();
}

// The addresses the Chromium test expects stored, in first-seen order; the bookmarklet and the
// repeated cn address do not appear.
const QStringList kChromiumUrls{"https://cn.example.com/", "https://deep.example.com/",
                                "https://noname.example.com/", "https://phone.example.com/"};

// A places.sqlite with the tables and rows Firefox keeps for bookmarks, in WAL mode as Firefox uses it.
bool MakePlaces(const QString &path)
{
    // Starts from an empty file, which SQLite opens as a new empty database.
    if (!WriteFile(path, QByteArray()))
        return false;
    RawSqlite db(path);
    // WAL mode is set before any table exists, so the later writes in HoldAsRunningBrowser can
    // stay in the -wal file.
    db.rows("PRAGMA journal_mode=WAL");
    // The && chain stops at the first failing statement, and the loop below keeps ok false from
    // then on.
    bool ok =
        db.isOpen() &&
        db.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)") &&
        db.exec("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent "
                "INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT)");
    // Type 2 rows are folders: root 1 holds menu 2, toolbar 3, tags 4 and unfiled 5. Type 1 rows
    // point through fk to a place. Row 12 is a type 3 row with no place. Place 3 is a place:
    // query, and place 6 repeats the menu address. Bookmark 17 lies under tag folder 16.
    const char *rows[] = {
        "INSERT INTO moz_places VALUES (1, 'https://toolbar.example.com/', 't'), (2, "
        "'https://menu.example.com/', 'm'), (3, 'place:tag=x', 'q'), (4, 'https://tagged.example.com/', "
        "'g'), "
        "(5, 'https://deep.example.com/', 'd'), (6, 'https://menu.example.com/', 'm')",
        "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'), "
        "(2, 2, NULL, 1, 0, 'menu', 'menu________'), (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'), "
        "(4, 2, NULL, 1, 2, 'tags', 'tags________'), (5, 2, NULL, 1, 3, 'unfiled', 'unfiled_____'), "
        "(10, 1, 1, 3, 0, '工具栏 🎉', 'a1'), (11, 1, 2, 2, 1, 'Menu', 'a2'), (12, 3, NULL, 2, 0, NULL, "
        "'a3'), "
        "(13, 2, NULL, 2, 2, 'Folder', 'a4'), (14, 1, 5, 13, 0, 'Deep', 'a5'), (15, 1, 3, 5, 0, 'Query', "
        "'a6'), "
        "(16, 2, NULL, 4, 0, 'x', 'a7'), (17, 1, 4, 16, 0, 'Tagged', 'a8'), (18, 1, 6, 5, 1, 'Twice', 'a9')",
    };
    for (const char *sql : rows)
        ok = ok && db.exec(sql);
    return ok;
}

// The browser at work: it holds the file locked for itself, its last bookmark only in the write-ahead log.
bool HoldAsRunningBrowser(RawSqlite &db)
{
    // In exclusive locking mode the connection keeps its lock after writing. With autocheckpoint
    // off, the two inserts below stay in the -wal file and are not copied into the main file.
    db.rows("PRAGMA locking_mode=EXCLUSIVE");
    db.rows("PRAGMA wal_autocheckpoint=0");
    // Bookmark 19 goes last in unfiled with a NULL title. Its address is expected to show as the
    // stored name.
    return db.exec("INSERT INTO moz_places VALUES (7, 'https://wal.example.com/', 'w')") &&
           db.exec("INSERT INTO moz_bookmarks VALUES (19, 1, 7, 5, 2, NULL, 'b1')");
}

// Menu, then toolbar, then unfiled, each folder in its own order; tags, queries and repeats left out.
const QStringList kFirefoxUrls{"https://menu.example.com/", "https://deep.example.com/",
                               "https://toolbar.example.com/", "https://wal.example.com/"};

} // namespace

// Each test slot gets a new store from init. Profile discovery also reads real folders under the
// home path.
class FavoritesImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void workerReportsProgressAndResult();
    void cancelledImportWritesNothing();
    void profilesFoundUnderUserFolders();
    void chromiumBookmarksInOrderWithTheirFolders();
    void firefoxBookmarksReadFromACopy();
    void brokenProfileFilesSayWhy();

private:
    TestEnv m_env;
    std::unique_ptr<FavStore> m_store;
};

// QtTest calls init before every test slot, so each starts on a fresh data file with no favorites.
void FavoritesImportTest::init()
{
    m_store = std::make_unique<FavStore>(m_env);
}

// The reader makes 3000 links over 2000 distinct addresses and then one more to the already stored
// kept address. It must run off the UI thread, and Finished must carry the counts.
void FavoritesImportTest::workerReportsProgressAndResult()
{
    QVERIFY(m_store->favorites.AddFav("kept", "https://kept.example/", "1"));
    TFavoritesImport importer(m_store->favorites);
    QSignalSpy progress(&importer, &TFavoritesImport::Progress);
    QSignalSpy writing(&importer, &TFavoritesImport::Writing);
    QSignalSpy finished(&importer, &TFavoritesImport::Finished);
    const QThread *uiThread = QThread::currentThread();
    // Atomic because the worker writes it and this thread reads it after Finished.
    std::atomic<const QThread *> readerThread{nullptr};
    importer.Start([&readerThread](const TImportProgress &report) {
        readerThread = QThread::currentThread();
        TBookmarkSource source;
        // Reports at i = 0, 30, …, 2970 give 100 values, 0 through 99.
        for (int i = 0; i < 3000; ++i) {
            if (i % 30 == 0)
                report(i / 30);
            source.links.append(Link("n", QStringLiteral("https://%1.example/").arg(i % 2000)));
        }
        source.links.append(Link("kept again", "https://kept.example/", "5"));
        return source;
    });
    QVERIFY(importer.IsRunning());
    QVERIFY(finished.wait(20000));
    QVERIFY(!importer.IsRunning());
    QVERIFY(readerThread.load() && readerThread.load() != uiThread);
    // The test requires only 50 of the 100 reports to arrive as Progress signals.
    QVERIFY(progress.size() >= 50);
    // The reader's values reach 99, yet the last Progress carries 89. Progress values are
    // therefore not the reader's raw numbers.
    QCOMPARE(progress.constLast().constFirst().toInt(), 89); // the write follows the reading
    QCOMPARE(writing.size(), 1);
    const auto result = finished.constFirst().constFirst().value<TImportResult>();
    // 2000 distinct new addresses. The skipped count is 1000 repeats of i % 2000, plus "kept
    // again", whose address is already stored: 1001.
    QCOMPARE(result.imported, 2000);
    QCOMPARE(result.skipped, 1001);
    // The 2000 imported rows plus the "kept" row stored before the import.
    QCOMPARE(StoredRows(m_store->db).size(), 2001);
}

void FavoritesImportTest::cancelledImportWritesNothing()
{
    // A reader that goes on until it is told to stop, pausing between reports like a slow file.
    TFavoritesImport importer(m_store->favorites);
    QSignalSpy progress(&importer, &TFavoritesImport::Progress);
    QSignalSpy writing(&importer, &TFavoritesImport::Writing);
    QSignalSpy finished(&importer, &TFavoritesImport::Finished);
    // The reader stops only when report returns false, then hands back a source flagged cancelled.
    importer.Start([](const TImportProgress &report) {
        TBookmarkSource source;
        source.links.append(Link("n", "https://n.example/"));
        // i wraps from 99 back to 0, so each reported value stays within 0..99.
        for (int i = 0; !source.cancelled; i = (i + 1) % 100) {
            source.cancelled = !report(i);
            QThread::msleep(1);
        }
        return source;
    });
    // Waiting for the first Progress makes sure the worker is reading before Cancel is called.
    QVERIFY(progress.wait(20000));
    importer.Cancel();
    QVERIFY(finished.wait(5000));
    QVERIFY(finished.constFirst().constFirst().value<TImportResult>().cancelled);
    // No Writing signal and no rows: a cancelled import never reaches the write step.
    QCOMPARE(writing.size(), 0);
    QCOMPARE(StoredRows(m_store->db).size(), 0);

    // Destroying a running import stops it and waits for the worker.
    auto running = std::make_unique<TFavoritesImport>(m_store->favorites);
    QSignalSpy runningProgress(running.get(), &TFavoritesImport::Progress);
    // This reader loops for as long as report returns true. Only stopping the import ends it.
    running->Start([](const TImportProgress &report) {
        while (report(0))
            QThread::msleep(1);
        TBookmarkSource source;
        source.cancelled = true;
        return source;
    });
    QVERIFY(runningProgress.wait(20000));
    // Destroying the importer while its reader is still looping has to end the loop before the row
    // count below is read.
    running.reset();
    QCOMPARE(StoredRows(m_store->db).size(), 0);
}

// Sets up three Chromium profiles, one of them without bookmarks, and a Local State file that
// names Profile 1. It adds a Chrome profile and a profiles.ini with a relative Firefox profile, a
// relative one whose folder does not exist, and an absolute one. The missing profile is expected
// to be left out.
void FavoritesImportTest::profilesFoundUnderUserFolders()
{
    const QString config = QDir::homePath() + "/.config/";
    QVERIFY(WriteFile(config + "chromium/Default/Bookmarks", ChromiumBookmarks()));
    QVERIFY(WriteFile(config + "chromium/Profile 1/Bookmarks", ChromiumBookmarks()));
    QVERIFY(WriteFile(config + "chromium/Profile 2/Preferences", "{}")); // no bookmarks: not listed
    QVERIFY(WriteFile(
        config + "chromium/Local State",
        QJsonDocument(QJsonObject{{"profile",
                                   QJsonObject{{"info_cache",
                                                QJsonObject{{"Profile 1", QJsonObject{{"name", "工作"}}}}}}}})
            .toJson()));
    QVERIFY(WriteFile(config + "google-chrome/Default/Bookmarks", ChromiumBookmarks()));
    const QString firefox = QDir::homePath() + "/.mozilla/firefox/";
    QVERIFY(MakePlaces(firefox + "abcd.default-release/places.sqlite"));
    QVERIFY(MakePlaces(m_env.root() + "elsewhere/places.sqlite"));
    QVERIFY(WriteFile(firefox + "profiles.ini",
                      "[General]\nStartWithLastProfile=1\n\n"
                      "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n\n"
                      "[Profile1]\nName=gone\nIsRelative=1\nPath=missing\n\n"
                      "[Profile2]\nName=away\nIsRelative=0\nPath=" +
                          m_env.root().toUtf8() + "elsewhere\n"));

    QStringList titles;
    QStringList files;
    for (const TBrowserProfile &profile : FindBrowserProfiles()) {
        titles << profile.title;
        files << profile.bookmarksFile;
    }
    QCOMPARE(titles, (QStringList{"Chromium - Default", QString::fromUtf8("Chromium - 工作"),
                                  "Google Chrome - Default", "Firefox - default-release", "Firefox - away"}));
    // Profile 1 is titled from the name in Local State, but its file is still under its folder
    // name.
    QCOMPARE(files.at(1), config + "chromium/Profile 1/Bookmarks");
    QCOMPARE(files.at(4), m_env.root() + "elsewhere/places.sqlite");
    // Removes what was written under the home path, so later runs start without these profiles.
    QDir(config + "chromium").removeRecursively();
    QDir(config + "google-chrome").removeRecursively();
    QDir(QDir::homePath() + "/.mozilla").removeRecursively();
}

void FavoritesImportTest::chromiumBookmarksInOrderWithTheirFolders()
{
    const QString file = m_env.root() + "Bookmarks";
    QVERIFY(WriteFile(file, ChromiumBookmarks()));
    // Stored first with ranking 1, so it sorts ahead of the imported rows and makes the synced
    // Phone link a repeat.
    QVERIFY(m_store->favorites.AddFav("stored", "https://phone.example.com/", "1"));
    const TBookmarkSource source = ReadChromiumBookmarks(file, {});
    QCOMPARE(source.error, QString());
    QCOMPARE(source.links.constFirst().name, QString::fromUtf8("中文 😀"));
    // The roots are no folders of the user's; a folder inside one goes before the name.
    QCOMPARE(source.links.at(1).name, QStringLiteral("Work/Deep"));
    const TImportResult result = ImportLinks(m_store->favorites, source.links);
    // cn, deep and noname are new. The javascript: link, the second cn link and the stored phone
    // address are skipped.
    QCOMPARE(result.imported, 3);
    QCOMPARE(result.skipped, 3); // the bookmarklet, the repeat, the stored one
    QCOMPARE(StoredUrls(m_store->db), (QStringList{"https://phone.example.com/", kChromiumUrls.at(0),
                                                   kChromiumUrls.at(1), kChromiumUrls.at(2)}));
    // A bookmark saved without a name shows its address.
    QCOMPARE(StoredRows(m_store->db).at(3).at(0), kChromiumUrls.at(2));
}

// The source file stays locked by the open connection, and its last bookmark exists only in the
// -wal file. The reader must still return it.
void FavoritesImportTest::firefoxBookmarksReadFromACopy()
{
    const QString places = m_env.root() + "ff/places.sqlite";
    QVERIFY(MakePlaces(places));
    RawSqlite running(places);
    QVERIFY(HoldAsRunningBrowser(running));
    // A non-empty -wal file shows the inserts were not checkpointed into places.sqlite.
    QVERIFY(QFileInfo(places + "-wal").size() > 0);

    const TBookmarkSource source = ReadFirefoxBookmarks(places, {});
    QCOMPARE(source.error, QString());
    QStringList urls;
    for (const TBookmarkLink &link : source.links)
        urls << link.url;
    QCOMPARE(source.links.at(1).name, QStringLiteral("Folder/Deep"));
    QCOMPARE(source.links.at(2).name, QString::fromUtf8("工具栏 🎉"));
    // Menu children in position order (the type 3 row and the tag folder give no link), then
    // toolbar, then unfiled. The place: query and the repeated menu address are still returned
    // here.
    QCOMPARE(urls, (QStringList{"https://menu.example.com/", "https://deep.example.com/",
                                "https://toolbar.example.com/", "place:tag=x", "https://menu.example.com/",
                                "https://wal.example.com/"}));
    const TImportResult result = ImportLinks(m_store->favorites, source.links);
    QCOMPARE(result.imported, kFirefoxUrls.size());
    // The place: query and the second menu address.
    QCOMPARE(result.skipped, 2);
    QCOMPARE(StoredUrls(m_store->db), kFirefoxUrls);
    QCOMPARE(StoredRows(m_store->db).at(3).at(0), QStringLiteral("https://wal.example.com/"));
}

// Each unreadable source returns an error text instead of links: a fixed message for bad JSON, and
// message prefixes for a missing file and a non-database places file. Nothing is written to the
// store.
void FavoritesImportTest::brokenProfileFilesSayWhy()
{
    const QString notJson = m_env.root() + "broken/Bookmarks";
    QVERIFY(WriteFile(notJson, "{ not json"));
    QCOMPARE(ReadChromiumBookmarks(notJson, {}).error, QStringLiteral("这不是 Chromium 的收藏夹文件。"));
    QVERIFY(ReadChromiumBookmarks(m_env.root() + "none/Bookmarks", {}).error.startsWith("无法读取文件："));
    const QString notSqlite = m_env.root() + "broken/places.sqlite";
    QVERIFY(WriteFile(notSqlite, "not a database"));
    QVERIFY(ReadFirefoxBookmarks(notSqlite, {}).error.startsWith("无法读取 Firefox 的收藏夹："));
    QCOMPARE(StoredRows(m_store->db).size(), 0);
}

// Generates a main that runs each private slot in turn, with init before each.
QTEST_MAIN(FavoritesImportTest)
#include "favorites_import_test.moc"
