// Importing a large bookmark file of another browser: reading and writing times, the links stored,
// and the favorites bar rebuilt over them. Usage: bench_favorites_import [links]   (default 276000,
// about 50 MB)
#include "browser/favorites_history/bookmark_file.h"
#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/favorites_history/favorites_import.h"
#include "browser/store/db.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>
#include <QMenu>

#include <cstdio>

namespace
{

// Folders of 1,000 links each, every link with a date and an inline icon, as browsers export them.
bool WriteBookmarkFile(const QString &path, int links)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
               "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n");
    const QByteArray icon = "data:image/png;base64," + QByteArray(60, 'A');
    for (int i = 0; i < links; ++i) {
        if (i % 1000 == 0)
            file.write((i ? "    </DL><p>\n" : QByteArray()) + "    <DT><H3 ADD_DATE=\"1700000000\">文件夹 " +
                       QByteArray::number(i / 1000) + "</H3>\n    <DL><p>\n");
        file.write("        <DT><A HREF=\"https://site" + QByteArray::number(i % 9973) +
                   ".example.com/page/" + QByteArray::number(i) +
                   "?a=1&amp;b=2\" ADD_DATE=\"1700000000\" ICON=\"" + icon + "\">页面 " +
                   QByteArray::number(i) + " &amp; more</A>\n");
    }
    file.write("    </DL><p>\n</DL><p>\n");
    return file.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int links = argc > 1 ? atoi(argv[1]) : 276000;
    TestEnv env;
    const QString path = env.root() + "bookmarks.html";
    if (!WriteBookmarkFile(path, links))
        return 1;
    TDb db;
    if (!db.Open(env.freshDataFile()))
        return 1;
    TFavorites favorites(db);

    QElapsedTimer clock;
    clock.start();
    const TBookmarkSource source = ReadBookmarkFile(path, {});
    const qint64 readMs = clock.restart();
    const TImportResult result = ImportLinks(favorites, source.links);
    const qint64 writeMs = clock.elapsed();
    std::printf(
        "file %.1f MB, %d links: read %lld ms, write %lld ms, total %.1f s; imported %d, skipped %d%s%s\n",
        QFile(path).size() / 1048576.0, links, readMs, writeMs, (readMs + writeMs) / 1000.0, result.imported,
        result.skipped, source.error.isEmpty() ? "" : ", error: ", qPrintable(source.error));

    TFavoritesBar bar(favorites, QIcon());
    QMenu menu;
    bar.BuildFavoritesMenu(&menu);
    bar.resize(1200, 30);
    bar.show();
    clock.restart();
    bar.Rebuild(QJsonValue());
    QApplication::processEvents();
    std::printf("favorites bar rebuilt over them: %lld ms, %d buttons\n", clock.elapsed(),
                bar.Buttons().size());
    return result.imported == links ? 0 : 1;
}
