// Importing a large bookmark file of another browser: reading and writing times, the links stored,
// and the favorites bar rebuilt over them. Usage: bench_favorites_import [links]   (default 276000,
// about 50 MB)
#include "bench/bench_data.h"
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // atoi turns text that is not a number into 0.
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
    // restart() returns the parse time and starts the clock again, so the import time is measured
    // apart from it.
    const TBookmarkSource source = ReadBookmarkFile(path, {});
    const qint64 readMs = clock.restart();
    const TImportResult result = ImportLinks(favorites, source.links);
    const qint64 writeMs = clock.elapsed();
    std::printf(
        "file %.1f MB, %d links: read %lld ms, write %lld ms, total %.1f s; imported %d, skipped %d%s%s\n",
        QFile(path).size() / 1048576.0, links, readMs, writeMs, (readMs + writeMs) / 1000.0, result.imported,
        result.skipped, source.error.isEmpty() ? "" : ", error: ", qPrintable(source.error));

    // The bar is built on top of the imported favorites; its rebuild is timed together with
    // processEvents, so the layout that the rebuild queues is included in the time.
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
    // The exit status is 0 only when the imported count equals the number of links written to the
    // file.
    return result.imported == links ? 0 : 1;
}
