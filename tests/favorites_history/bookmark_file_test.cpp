// Writing and reading bookmark files, with real files and the real hidden page.
#include "browser/favorites_history/bookmark_file.h"
#include "tests/favorites_history/favorites_fixture.h"
#include "tests/support/local_http_server.h"

#include <QTextCodec>
#include <QWebElement>
#include <QWebFrame>
#include <QtTest>

namespace
{

struct Fav {
    QString name;
    QString url;
    QString ranking;
};

QByteArray Gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads the file into doc; false when it does not complete.
bool Load(TBookmarkDocument &doc, const QString &path)
{
    QSignalSpy complete(&doc, &TBookmarkDocument::DocumentComplete);
    doc.Navigate(path);
    return (!complete.isEmpty() || complete.wait(10000)) && complete.constFirst().constFirst().toBool();
}

// Header lines of every exported file, as bytes on disk.
const QByteArray kHeader = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                           "<!-- This is an automatically generated file.\r\n"
                           "It will be read and overwritten.\r\n"
                           "Do Not Edit! -->\r\n"
                           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html\">\r\n"
                           "<TITLE>Bookmarks</TITLE>\r\n"
                           "<H1>Bookmarks</H1>\r\n"
                           "<DL>\r\n"
                           "<p>\r\n";
const QByteArray kFooter = "</DL>\r\n"
                           "</p>\r\n";

} // namespace

Q_DECLARE_METATYPE(QList<Fav>)

class BookmarkFileTest : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesLinesAsStored_data();
    void exportWritesLinesAsStored();
    void exportFailsWhenFileCannotBeMade();
    void exportedFileImportsIntactOnce_data();
    void exportedFileImportsIntactOnce();
    void importWalk_data();
    void importWalk();
    void browserExportsAreRefused_data();
    void browserExportsAreRefused();
    void fileNeverRunsNorFetches();
    void unreadableFileCompletesWithFailure();

private:
    QString TempFile(const QString &name) const { return m_env.root() + name; }

    TestEnv m_env;
};

void BookmarkFileTest::exportWritesLinesAsStored_data()
{
    QTest::addColumn<QList<Fav>>("favs");
    QTest::addColumn<QByteArray>("links");
    QTest::newRow("empty list: eleven fixed lines") << QList<Fav>{} << QByteArray();
    QTest::newRow("markup characters and quotes unescaped")
        << QList<Fav>{{"a<b> & c's", "http://x.example/?a=1&b='2'", "3"},
                      {"O'Brien", "http://o.example/", "65535"}}
        << QByteArray("<DT><A HREF=\"http://x.example/?a=1&b='2'\" FAV_POS=\"3\" >a<b> & c's</A>\r\n"
                      "<DT><A HREF=\"http://o.example/\" FAV_POS=\"65535\" >O'Brien</A>\r\n");
    // Code page 936 bytes; a character it lacks becomes "?".
    QTest::newRow("code page 936")
        << QList<Fav>{{QString::fromUtf8("中文 \xF0\x9F\x98\x80"), QString::fromUtf8("http://例.example/"),
                       "1"}}
        << QByteArray("<DT><A HREF=\"http://\xC0\xFD.example/\" FAV_POS=\"1\" >\xD6\xD0\xCE\xC4 ?</A>\r\n");
}

void BookmarkFileTest::exportWritesLinesAsStored()
{
    QFETCH(QList<Fav>, favs);
    QFETCH(QByteArray, links);
    FavStore store(m_env);
    for (const Fav &fav : favs)
        QVERIFY(store.favorites.AddFav(fav.name, fav.url, fav.ranking));
    const QString path = TempFile(QStringLiteral("export.html"));
    QVERIFY(WriteFile(path, QByteArray(4096, 'x'))); // an existing longer file is overwritten whole

    QVERIFY(ExportFavs(store.favorites, path));
    QCOMPARE(ReadFile(path), kHeader + links + kFooter);
}

void BookmarkFileTest::exportFailsWhenFileCannotBeMade()
{
    FavStore store(m_env);
    QVERIFY(!ExportFavs(store.favorites, TempFile(QStringLiteral("no/such/folder/export.html"))));
}

void BookmarkFileTest::exportedFileImportsIntactOnce_data()
{
    QTest::addColumn<QList<Fav>>("favs");
    QTest::newRow("plain") << QList<Fav>{{"One", "http://one.example/", "1"},
                                         {"Two", "https://two.example/path/page.html", "2"}};
    QTest::newRow("rankings kept, equal ones in id order")
        << QList<Fav>{{"late", "http://late.example/", "65535"},
                      {"first", "http://first.example/", "5"},
                      {"later", "http://later.example/", "65535"},
                      {"tenth", "http://tenth.example/", "10"}};
    QTest::newRow("quotes, text-like < and &, Chinese")
        << QList<Fav>{{"O'Brien's \"page\"", "http://q.example/?q='a'", "1"},
                      {"1 < 2 & R&D", "http://amp.example/?a=1&b=2", "2"},
                      {QString::fromUtf8("新闻 中心"), QString::fromUtf8("http://news.example/中文"), "3"}};
}

// Export, then import into an empty store: same names, addresses, rankings and order. A second
// import of the same file adds nothing.
void BookmarkFileTest::exportedFileImportsIntactOnce()
{
    QFETCH(QList<Fav>, favs);
    FavStore source(m_env);
    for (const Fav &fav : favs)
        QVERIFY(source.favorites.AddFav(fav.name, fav.url, fav.ranking));
    const QString path = TempFile(QStringLiteral("roundtrip.html"));
    QVERIFY(ExportFavs(source.favorites, path));

    FavStore target(m_env);
    TBookmarkDocument doc;
    QVERIFY(Load(doc, path));
    QVERIFY(ImportFavs(target.favorites, doc.Document()));
    const QList<QStringList> expected = StoredRows(source.db);
    QCOMPARE(StoredRows(target.db), expected);

    QVERIFY(Load(doc, path));
    QVERIFY(ImportFavs(target.favorites, doc.Document()));
    QCOMPARE(StoredRows(target.db, QStringLiteral("id")).size(), expected.size());
}

void BookmarkFileTest::importWalk_data()
{
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("stored"); // addresses after the import, "{dir}" the file's folder
    const QString before = "<DT><A HREF=\"http://stored.example/\" FAV_POS=\"1\" >kept</A>\r\n";
    QTest::newRow("stops at a new link without FAV_POS, earlier additions stay")
        << "<DT><A HREF=\"http://a.example/\" FAV_POS=\"2\" >a</A>\r\n"
           "<DT><A HREF=\"http://b.example/\">b</A>\r\n"
           "<DT><A HREF=\"http://c.example/\" FAV_POS=\"3\" >c</A>\r\n"
        << false << QStringList{"http://stored.example/", "http://a.example/"};
    QTest::newRow("a stored address is skipped before FAV_POS is read")
        << before + "<DT><A HREF=\"http://stored.example/\">again</A>\r\n"
                    "<DT><A HREF=\"http://d.example/\" FAV_POS=\"4\" >d</A>\r\n"
        << true << QStringList{"http://stored.example/", "http://d.example/"};
    QTest::newRow("FAV_POS that is no number is passed over")
        << "<DT><A HREF=\"http://e.example/\" FAV_POS=\"\" >e</A>\r\n"
           "<DT><A HREF=\"http://f.example/\" FAV_POS=\"top\" >f</A>\r\n"
           "<DT><A HREF=\"http://g.example/\" FAV_POS=\"5\" >g</A>\r\n"
        << true << QStringList{"http://stored.example/", "http://g.example/"};
    QTest::newRow("a link repeated in the file is added once")
        << "<DT><A HREF=\"http://h.example/\" FAV_POS=\"6\" >h</A>\r\n"
           "<DT><A HREF=\"http://h.example/\" FAV_POS=\"7\" >h2</A>\r\n"
        << true << QStringList{"http://stored.example/", "http://h.example/"};
    QTest::newRow("a relative address resolves against the file's folder")
        << "<DT><A HREF=\"pages/local page.html\" FAV_POS=\"8\" >local</A>\r\n"
        << true << QStringList{"http://stored.example/", "file://{dir}pages/local%20page.html"};
}

void BookmarkFileTest::importWalk()
{
    QFETCH(QString, links);
    QFETCH(bool, result);
    QFETCH(QStringList, stored);
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav("kept", "http://stored.example/", "1"));
    const QString path = TempFile(QStringLiteral("walk.html"));
    QVERIFY(WriteFile(path, kHeader + Gbk(links) + kFooter));

    TBookmarkDocument doc;
    QVERIFY(Load(doc, path));
    QCOMPARE(ImportFavs(store.favorites, doc.Document()), result);
    stored.replaceInStrings(QStringLiteral("{dir}"), m_env.root());
    QCOMPARE(StoredUrls(store.db), stored);
}

void BookmarkFileTest::browserExportsAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("chromium") << "bookmarks_chromium.html"
                              << QStringList{"https://www.example.com/",
                                             "https://news.example.org/today?a=1&b=2",
                                             "https://blog.example.net/2023/11/post.html",
                                             "https://docs.example.com/guide/"};
    QTest::newRow("firefox") << "bookmarks_firefox.html"
                             << QStringList{"https://start.example.org/",
                                            "https://shop.example.com/cart?item=7&qty=2",
                                            "place:sort=8&maxResults=10"};
}

// Files of other browsers carry no FAV_POS: the import fails at the first new link and the
// stored favorites stay exactly as they were.
void BookmarkFileTest::browserExportsAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QStringList, links);
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav("mine", "http://mine.example/", "1"));
    QVERIFY(store.favorites.AddFav(QString::fromUtf8("我的"), "http://mine2.example/", "2"));
    const QList<QStringList> before = StoredRows(store.db, QStringLiteral("id"));

    TBookmarkDocument doc;
    QVERIFY(Load(doc, QStringLiteral(LUMETTA_FIXTURES_DIR "/") + file));
    QStringList seen;
    for (const QWebElement &link : doc.Document().documentElement().findAll(QStringLiteral("a")))
        seen << link.attribute(QStringLiteral("href"));
    QCOMPARE(seen, links); // the file was read as a whole

    QVERIFY(!ImportFavs(store.favorites, doc.Document()));
    QCOMPARE(StoredRows(store.db, QStringLiteral("id")), before);
}

// Scripts in a bookmark file never run and nothing it names is requested.
void BookmarkFileTest::fileNeverRunsNorFetches()
{
    const QString served = TempFile(QStringLiteral("served/"));
    QVERIFY(QDir().mkpath(served));
    for (const char *name : {"marker.js", "style.css", "frame.html", "refresh.html", "img.png", "obj.swf"})
        QVERIFY(WriteFile(served + QLatin1String(name), "x"));
    LocalHttpServer server(served);
    QVERIFY(server.isRunning());

    const QString script = "document.write('<DT><A HREF=\"http://script.example/\" FAV_POS=\"1\" >ran</A>');";
    const QString html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                         "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; url=" +
                         server.url("refresh.html") +
                         "\">\r\n"
                         "<LINK REL=\"stylesheet\" HREF=\"" +
                         server.url("style.css") +
                         "\">\r\n"
                         "<SCRIPT SRC=\"" +
                         server.url("marker.js") +
                         "\"></SCRIPT>\r\n"
                         "<SCRIPT>" +
                         script +
                         "</SCRIPT>\r\n"
                         "<BODY ONLOAD=\"" +
                         QString(script).replace('"', "&quot;") +
                         "\">\r\n"
                         "<DL><p>\r\n"
                         "<DT><A HREF=\"http://real.example/\" FAV_POS=\"2\" >real</A>\r\n"
                         "<IMG SRC=\"" +
                         server.url("img.png") + "\" ONERROR=\"" + QString(script).replace('"', "&quot;") +
                         "\">\r\n"
                         "<IFRAME SRC=\"" +
                         server.url("frame.html") +
                         "\"></IFRAME>\r\n"
                         "<OBJECT DATA=\"" +
                         server.url("obj.swf") +
                         "\" TYPE=\"application/x-shockwave-flash\"></OBJECT>\r\n"
                         "</DL><p>\r\n";
    const QString path = TempFile(QStringLiteral("scripted.html"));
    QVERIFY(WriteFile(path, Gbk(html)));

    FavStore store(m_env);
    TBookmarkDocument doc;
    QVERIFY(Load(doc, path));
    QTest::qWait(1500); // time for any refresh or late load to happen
    QCOMPARE(doc.Document().url(), QUrl::fromLocalFile(path));
    QVERIFY(ImportFavs(store.favorites, doc.Document()));
    QCOMPARE(StoredUrls(store.db), QStringList{"http://real.example/"});
    QCOMPARE(server.requests().size(), 0);
}

void BookmarkFileTest::unreadableFileCompletesWithFailure()
{
    TBookmarkDocument doc;
    QSignalSpy complete(&doc, &TBookmarkDocument::DocumentComplete);
    doc.Navigate(TempFile(QStringLiteral("missing.html")));
    QVERIFY(complete.wait(5000));
    QCOMPARE(complete.constFirst().constFirst().toBool(), false);
}

QTEST_MAIN(BookmarkFileTest)
#include "bookmark_file_test.moc"
