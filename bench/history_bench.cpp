// History at scale: GetHistoryLike and the address-bar drop-down on 100,000 and 1,000,000
// rows (median and 99th percentile), and the cost of AddHistory per visit.
// Usage: bench_history [rows ...]   (default 100000 1000000)
#include "browser/favorites_history/history.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"
#include "browser/store/db.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Fills sb_history with `rows` visits spread over a year, straight through SQLite for speed.
bool fill(const QString &file, int rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO sb_history (site_name, site_url, create_time, isclose) VALUES (?, ?, ?, 0)", -1,
        &insert, nullptr);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < rows; ++i) {
        const QByteArray url =
            "http://site" + QByteArray::number(i % 5000) + ".example.com/page/" + QByteArray::number(i);
        const QByteArray name = "Page " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, url.constData(), url.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, now - (rows - i) * 30);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct Figures {
    double median;
    double p99;
};

Figures measure(int runs, const std::function<void(int)> &work)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        work(i);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};

    TestEnv env;
    std::printf("%10s %22s %22s %16s\n", "rows", "GetHistoryLike ms", "drop-down ms", "AddHistory ms");
    std::printf("%10s %22s %22s %16s\n", "", "median / p99", "median / p99", "per visit");
    for (int rows : sizes) {
        const QString file = env.freshDataFile();
        if (!fill(file, rows))
            return 1;
        TDb db;
        if (!db.Open(file))
            return 1;
        THistory history(db);
        const auto term = [](int i) { return QStringLiteral("site%1.example").arg((i * 7919) % 5000); };

        const Figures like = measure(200, [&](int i) { history.GetHistoryLike(term(i)); });

        QWidget window;
        TFrameBrowser frame(&window);
        QListWidget dropDown(&window);
        TAddressBarCallbacks callbacks;
        callbacks.HistoryLike = [&history](const QString &text) {
            QStringList urls;
            for (const THistoryInfo &row : history.GetHistoryLike(text))
                urls << row.site_url;
            return urls;
        };
        TAddressBar bar(frame, &dropDown, callbacks);
        const Figures dropDownShown = measure(200, [&](int i) { bar.ShowSuggestions(term(i)); });

        QElapsedTimer clock;
        clock.start();
        constexpr int visits = 300;
        for (int i = 0; i < visits; ++i)
            history.AddHistory({QString(), QStringLiteral("New page"),
                                QStringLiteral("http://new.example.com/%1").arg(i % 150), 0, false});
        const double perVisit = clock.nsecsElapsed() / 1e6 / visits;

        std::printf("%10d %10.2f / %9.2f %10.2f / %9.2f %16.2f\n", rows, like.median, like.p99,
                    dropDownShown.median, dropDownShown.p99, perVisit);
    }
    return 0;
}
