// Writing and reading bookmark files, ours and other browsers', with real files and a real store.
#include "browser/favorites_history/bookmark_file.h"
#include "browser/favorites_history/favorites_import.h"
#include "common/http_get.h"
#include "tests/favorites_history/favorites_fixture.h"
#include "tests/support/local_http_server.h"

#include <QTextCodec>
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

TImportResult Import(FavStore &store, const QString &path)
{
    const TBookmarkSource source = ReadBookmarkFile(path, {});
    if (!source.error.isEmpty())
        return {0, 0, source.error, false};
    return ImportLinks(store.favorites, source.links);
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

const QString kFixtures = QStringLiteral(LUMETTA_FIXTURES_DIR "/");

} // namespace

Q_DECLARE_METATYPE(QList<Fav>)

class BookmarkFileTest : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesLinesEscaped_data();
    void exportWritesLinesEscaped();
    void exportFailsWhenFileCannotBeMade();
    void exportForOtherBrowsers();
    void exportedFileImportsIntactOnce_data();
    void exportedFileImportsIntactOnce();
    void ownFileWalk_data();
    void ownFileWalk();
    void otherBrowsersFilesAppendInDocumentOrder_data();
    void otherBrowsersFilesAppendInDocumentOrder();
    void refusedFilesSayWhyAndChangeNothing_data();
    void refusedFilesSayWhyAndChangeNothing();
    void fileNeverRunsNorFetches();
    void readingCanBeCancelled();

private:
    QString TempFile(const QString &name) const { return m_env.root() + name; }

    TestEnv m_env;
};

void BookmarkFileTest::exportWritesLinesEscaped_data()
{
    QTest::addColumn<QList<Fav>>("favs");
    QTest::addColumn<QByteArray>("links");
    QTest::newRow("empty list: eleven fixed lines") << QList<Fav>{} << QByteArray();
    QTest::newRow("markup characters escaped, quotes of names kept")
        << QList<Fav>{{"a<b> & \"c's\"", "http://x.example/?a=1&b='2'", "3"},
                      {"O'Brien", "http://o.example/", "65535"}}
        << QByteArray("<DT><A HREF=\"http://x.example/?a=1&amp;b='2'\" FAV_POS=\"3\" >"
                      "a&lt;b&gt; &amp; &quot;c's&quot;</A>\r\n"
                      "<DT><A HREF=\"http://o.example/\" FAV_POS=\"65535\" >O'Brien</A>\r\n");
    // Code page 936 bytes for what it has; GB18030 writes the euro sign as two bytes.
    QTest::newRow("GB18030")
        << QList<Fav>{{QString::fromUtf8("中文 €"), QString::fromUtf8("http://例.example/"), "1"}}
        << QByteArray(
               "<DT><A HREF=\"http://\xC0\xFD.example/\" FAV_POS=\"1\" >\xD6\xD0\xCE\xC4 \xA2\xE3</A>\r\n");
}

void BookmarkFileTest::exportWritesLinesEscaped()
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

// The file other browsers read: UTF-8 declared as such, folders nested, everything escaped; it
// imports back into the same favorites.
void BookmarkFileTest::exportForOtherBrowsers()
{
    const QList<Fav> favs{
        {QString::fromUtf8("工作/项目 A"), "http://a.example/?x=1&y=2", "1"},
        {QString::fromUtf8("中文首页"), QString::fromUtf8("http://例.example/"), "2"},
        {QString::fromUtf8("工作/周报/第 1 周 <草稿>"), "http://w.example/\"q\"", "3"},
        {QString::fromUtf8("工作/项目 B & C"), "http://b.example/", "4"},
        {"http://noname.example/", "http://noname.example/", "5"},
    };
    FavStore store(m_env);
    for (const Fav &fav : favs)
        QVERIFY(store.favorites.AddFav(fav.name, fav.url, fav.ranking));
    const QString path = TempFile(QStringLiteral("others.html"));
    QVERIFY(ExportFavsForOtherBrowsers(store.favorites, path));
    QCOMPARE(QString::fromUtf8(ReadFile(path)),
             QString::fromUtf8(
                 "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                 "<!-- This is an automatically generated file.\n"
                 "     It will be read and overwritten.\n"
                 "     DO NOT EDIT! -->\n"
                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                 "<TITLE>Bookmarks</TITLE>\n"
                 "<H1>Bookmarks</H1>\n"
                 "<DL><p>\n"
                 "    <DT><H3>工作</H3>\n"
                 "    <DL><p>\n"
                 "        <DT><A HREF=\"http://a.example/?x=1&amp;y=2\">项目 A</A>\n"
                 "        <DT><H3>周报</H3>\n"
                 "        <DL><p>\n"
                 "            <DT><A HREF=\"http://w.example/&quot;q&quot;\">第 1 周 &lt;草稿&gt;</A>\n"
                 "        </DL><p>\n"
                 "        <DT><A HREF=\"http://b.example/\">项目 B &amp; C</A>\n"
                 "    </DL><p>\n"
                 "    <DT><A HREF=\"http://例.example/\">中文首页</A>\n"
                 "    <DT><A HREF=\"http://noname.example/\">http://noname.example/</A>\n"
                 "</DL><p>\n"));

    // Read back as another browser's file: the same names with their folders, and addresses.
    FavStore target(m_env);
    const TImportResult result = Import(target, path);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.imported, favs.size());
    QSet<QPair<QString, QString>> expected;
    for (const Fav &fav : favs)
        expected.insert({fav.name, fav.url});
    QSet<QPair<QString, QString>> read;
    for (const QStringList &row : StoredRows(target.db))
        read.insert({row.at(0), row.at(1)});
    QCOMPARE(read, expected);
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
    QTest::newRow("quotes, markup, entities, blanks, Chinese, Korean and emoji") << QList<Fav>{
        {"O'Brien's \"page\"", "http://q.example/?q='a'&x=\"1\"", "1"},
        {"1 < 2 & R&D <b>bold</b> &amp; &#60;", "http://amp.example/?a=1&amp;b=2", "2"},
        {QString::fromUtf8("  新闻  中心 한국어 😀 €  "), QString::fromUtf8("http://news.example/中文"), "3"}};
    // A page title that once became three favorites after export and import.
    QTest::newRow("a title that closes the link and opens another") << QList<Fav>{
        {"x</A>\r\n<DT><A HREF=\"javascript:alert(1)\" FAV_POS=\"0\" >y", "http://t.example/", "4"}};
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
    const TImportResult first = Import(target, path);
    QCOMPARE(first.error, QString());
    QCOMPARE(first.imported, favs.size());
    const QList<QStringList> expected = StoredRows(source.db);
    QCOMPARE(StoredRows(target.db), expected);

    const TImportResult second = Import(target, path);
    QCOMPARE(second.imported, 0);
    QCOMPARE(second.skipped, favs.size());
    QCOMPARE(StoredRows(target.db, QStringLiteral("id")).size(), expected.size());
}

void BookmarkFileTest::ownFileWalk_data()
{
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<QList<QStringList>>("stored"); // name, address, ranking; "{dir}" the file's folder
    const QStringList kept{"kept", "http://stored.example/", "1"};
    QTest::newRow("files written before escaping read as they were")
        << QByteArray("<DT><A HREF=\"http://a.example/?x=1&y=2\" FAV_POS=\"2\" >R&D 1 < 2 \xD6\xD0</A>\r\n")
        << QList<QStringList>{kept, {QString::fromUtf8("R&D 1 < 2 中"), "http://a.example/?x=1&y=2", "2"}};
    QTest::newRow("UTF-8 without a declared character set")
        << QByteArray("<DT><A HREF=\"http://u.example/\" FAV_POS=\"2\" >\xE4\xB8\xAD\xE6\x96\x87</A>\r\n")
        << QList<QStringList>{kept, {QString::fromUtf8("中文"), "http://u.example/", "2"}};
    QTest::newRow("code page 936 euro sign")
        << QByteArray("<DT><A HREF=\"http://e.example/\" FAV_POS=\"2\" >5\x80</A>\r\n")
        << QList<QStringList>{kept, {QString::fromUtf8("5€"), "http://e.example/", "2"}};
    QTest::newRow("a stored address is skipped, a link without FAV_POS is appended")
        << QByteArray("<DT><A HREF=\"http://stored.example/\">again</A>\r\n"
                      "<DT><A HREF=\"http://b.example/\">b</A>\r\n"
                      "<DT><A HREF=\"http://d.example/\" FAV_POS=\"4\" >d</A>\r\n")
        << QList<QStringList>{kept, {"d", "http://d.example/", "4"}, {"b", "http://b.example/", "65535"}};
    QTest::newRow("FAV_POS that is no number is passed over")
        << QByteArray("<DT><A HREF=\"http://e.example/\" FAV_POS=\"\" >e</A>\r\n"
                      "<DT><A HREF=\"http://f.example/\" FAV_POS=\"top\" >f</A>\r\n"
                      "<DT><A HREF=\"http://g.example/\" FAV_POS=\"5\" >g</A>\r\n")
        << QList<QStringList>{kept, {"g", "http://g.example/", "5"}};
    QTest::newRow("a link repeated in the file is added once")
        << QByteArray("<DT><A HREF=\"http://h.example/\" FAV_POS=\"6\" >h</A>\r\n"
                      "<DT><A HREF=\"http://h.example/\" FAV_POS=\"7\" >h2</A>\r\n")
        << QList<QStringList>{kept, {"h", "http://h.example/", "6"}};
    QTest::newRow("a relative address resolves against the file's folder")
        << QByteArray("<DT><A HREF=\"pages/local page.html\" FAV_POS=\"8\" >local</A>\r\n")
        << QList<QStringList>{kept, {"local", "file://{dir}pages/local%20page.html", "8"}};
}

void BookmarkFileTest::ownFileWalk()
{
    QFETCH(QByteArray, links);
    QFETCH(QList<QStringList>, stored);
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav("kept", "http://stored.example/", "1"));
    const QString path = TempFile(QStringLiteral("walk.html"));
    QVERIFY(WriteFile(path, kHeader + links + kFooter));

    QCOMPARE(Import(store, path).error, QString());
    for (QStringList &row : stored)
        row.replaceInStrings(QStringLiteral("{dir}"), m_env.root());
    QCOMPARE(StoredRows(store.db), stored);
}

void BookmarkFileTest::otherBrowsersFilesAppendInDocumentOrder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("iconBytes"); // a huge ICON attribute written into the first link
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("skipped");
    QTest::newRow("chromium") << "bookmarks_chromium.html" << 0
                              << QStringList{QString::fromUtf8("示例网站"), "News/News & Views",
                                             "News/A blog post", "Other bookmarks/Guide"}
                              << QStringList{"https://www.example.com/",
                                             "https://news.example.org/today?a=1&b=2",
                                             "https://blog.example.net/2023/11/post.html",
                                             "https://docs.example.com/guide/"}
                              << 0;
    // Firefox's "place:" queries lead to no page.
    QTest::newRow("firefox") << "bookmarks_firefox.html" << 0
                             << QStringList{QString::fromUtf8("起始页"), "Cart"}
                             << QStringList{"https://start.example.org/",
                                            "https://shop.example.com/cart?item=7&qty=2"}
                             << 1;
    // Each name keeps the folders it lies in; the bookmarks bar is our bar and names none.
    const QStringList nestedNames{QString::fromUtf8("中文首页"), QString::fromUtf8("表情 😀🎉"),
                                  QString::fromUtf8("一级/二级/Deep"),
                                  QString::fromUtf8("其他书签/新闻 & 评论"), "Last"};
    const QStringList nestedUrls{"https://cn.example.com/", "https://emoji.example.com/",
                                 "https://deep.example.com/a/b", "https://news.example.cn/?a=1&b=2",
                                 "https://last.example.com/"};
    // One address already stored, one repeated in the file, one javascript: bookmarklet.
    QTest::newRow("nested folders, UTF-8")
        << "bookmarks_nested_utf8.html" << 0 << nestedNames << nestedUrls << 3;
    QTest::newRow("nested, with a 4 MB icon")
        << "bookmarks_nested_utf8.html" << 4 * 1024 * 1024 << nestedNames << nestedUrls << 3;
}

void BookmarkFileTest::otherBrowsersFilesAppendInDocumentOrder()
{
    QFETCH(QString, file);
    QFETCH(int, iconBytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, urls);
    QFETCH(int, skipped);
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav(QString::fromUtf8("我的"), "http://mine.example/", "70000"));
    QVERIFY(store.favorites.AddFav("stored", "https://stored.example.com/", "1"));
    QString path = kFixtures + file;
    if (iconBytes > 0) {
        QByteArray bytes = ReadFile(path);
        const int at = bytes.indexOf(" ADD_DATE=");
        QVERIFY(at > 0);
        bytes.insert(at, " ICON=\"data:image/png;base64," + QByteArray(iconBytes, 'A') + "\"");
        path = TempFile(QStringLiteral("huge-icon.html"));
        QVERIFY(WriteFile(path, bytes));
    }

    const TBookmarkSource source = ReadBookmarkFile(path, {});
    QCOMPARE(source.error, QString());
    const TImportResult result = ImportLinks(store.favorites, source.links);
    QCOMPARE(result.imported, urls.size());
    QCOMPARE(result.skipped, skipped);
    QStringList read; // names of the first link to each imported address
    QStringList seen;
    for (const TBookmarkLink &link : source.links) {
        if (urls.contains(link.url) && !seen.contains(link.url))
            read << link.name;
        seen << link.url;
        QVERIFY(!link.ranked);
    }
    QCOMPARE(read, names);
    QList<QStringList> expected{{"stored", "https://stored.example.com/", "1"},
                                {QString::fromUtf8("我的"), "http://mine.example/", "70000"}};
    for (const QString &url : urls)
        expected.append({url, "70000"}); // after every stored favorite, in document order
    QList<QStringList> stored = StoredRows(store.db);
    for (int i = 2; i < stored.size(); ++i)
        stored[i].removeFirst();
    QCOMPARE(stored, expected);
}

void BookmarkFileTest::refusedFilesSayWhyAndChangeNothing_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: see the row
    QTest::addColumn<qint64>("size");      // a file of this many bytes, when not 0
    QTest::addColumn<QString>("error");
    QTest::newRow("missing file") << QByteArray() << qint64(0) << "无法读取文件：";
    QTest::newRow("a picture named .html") << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4, '\0') +
                                                  "\rIHDR<DL><A HREF=\"http://x.example/\">"
                                           << qint64(0) << "这不是收藏夹文件：文件不是文本。";
    QTest::newRow("a page without a list")
        << QByteArray("<html><body><a href=\"http://x.example/\">x</a></body>") << qint64(0)
        << "这不是收藏夹文件：文件中没有收藏夹的网址列表。";
    QTest::newRow("larger than 64 MB")
        << QByteArray() << qint64(64 * 1024 * 1024 + 1) << "文件大于 64 MB，无法导入。";
    QTest::newRow("folders 101 deep")
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>") + QByteArray("<DL><p>").repeated(101)
        << qint64(0) << "文件中的文件夹嵌套超过 100 层，无法导入。";
    QTest::newRow("100,000 deep")
        << QByteArray("<DL><p><DT><A HREF=\"http://y.example/\">y</A>").repeated(100000) << qint64(0)
        << "文件中的文件夹嵌套超过 100 层，无法导入。";
}

// A refused file names the reason; the store stays as it was.
void BookmarkFileTest::refusedFilesSayWhyAndChangeNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav("kept", "http://stored.example/", "1"));
    const QString path = TempFile(QStringLiteral("refused-%1.html").arg(QTest::currentDataTag()));
    if (!bytes.isEmpty())
        QVERIFY(WriteFile(path, bytes));
    if (size > 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }

    const TBookmarkSource source = ReadBookmarkFile(path, {});
    QVERIFY2(source.error.startsWith(error), qPrintable(source.error));
    QVERIFY(source.links.isEmpty());
    QCOMPARE(StoredUrls(store.db), QStringList{"http://stored.example/"});
}

// Scripts in a bookmark file never run and nothing it names is requested.
void BookmarkFileTest::fileNeverRunsNorFetches()
{
    const QString served = TempFile(QStringLiteral("served/"));
    QVERIFY(QDir().mkpath(served));
    for (const char *name : {"marker.js", "style.css", "frame.html", "refresh.html", "img.png"})
        QVERIFY(WriteFile(served + QLatin1String(name), "x"));
    LocalHttpServer server(served);
    QVERIFY(server.isRunning());

    const QString script = "document.write('<DT><A HREF=\"http://script.example/\" FAV_POS=\"1\" >ran</A>');";
    const QString html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                         "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; url=" +
                         server.url("refresh.html") + "\">\r\n<LINK REL=\"stylesheet\" HREF=\"" +
                         server.url("style.css") + "\">\r\n<SCRIPT SRC=\"" + server.url("marker.js") +
                         "\"></SCRIPT>\r\n<SCRIPT>" + script + "</SCRIPT>\r\n<BODY ONLOAD=\"" +
                         QString(script).replace('"', "&quot;") +
                         "\">\r\n<DL><p>\r\n"
                         "<DT><A HREF=\"http://real.example/\" FAV_POS=\"2\" >real</A>\r\n"
                         "<DT><A HREF=\"javascript:alert(1)\" FAV_POS=\"3\" >bookmarklet</A>\r\n"
                         "<IMG SRC=\"" +
                         server.url("img.png") + "\">\r\n<IFRAME SRC=\"" + server.url("frame.html") +
                         "\"></IFRAME>\r\n</DL><p>\r\n";
    const QString path = TempFile(QStringLiteral("scripted.html"));
    QVERIFY(WriteFile(path, Gbk(html)));

    FavStore store(m_env);
    const TImportResult result = Import(store, path);
    QCOMPARE(result.imported, 1);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(StoredUrls(store.db), QStringList{"http://real.example/"});
    // A request of ours reaches the server after any the reading could have started.
    HttpGetText(server.url(QStringLiteral("after-import")));
    const QList<QJsonObject> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value(QStringLiteral("path")).toString(), QStringLiteral("/after-import"));
}

void BookmarkFileTest::readingCanBeCancelled()
{
    const QString path = TempFile(QStringLiteral("many.html"));
    QByteArray links;
    for (int i = 0; i < 2000; ++i)
        links += "<DT><A HREF=\"http://" + QByteArray::number(i) + ".example/\">n</A>\r\n";
    QVERIFY(WriteFile(path, kHeader + links + kFooter));
    QList<int> seen;
    const TBookmarkSource source = ReadBookmarkFile(path, [&seen](int percent) {
        seen.append(percent);
        return percent < 30;
    });
    QVERIFY(source.cancelled);
    QCOMPARE(seen.constFirst(), 0);
    QCOMPARE(seen.constLast(), 30);
}

QTEST_MAIN(BookmarkFileTest)
#include "bookmark_file_test.moc"
