// History at scale: opening the data file, the text index built in the background (its total
// time, how long each kind of its steps held the file's lock (p50, p99, longest) and how long
// another thread waited for the lock meanwhile, for a file without an index and for one with the
// addresses-only index of an earlier build), address-bar suggestions for terms that match and for
// terms that match nothing (p50 and p99; also while the index is built), the start page's most
// visited sites, the closed pages a closed tab asks for, and the cost of recording a visit, on
// histories of 100,000 and 1,000,000 rows spread over three years. Every figure of the rounds is
// the median of several rounds, with the range of the rounds beside it.
// Usage: bench_history [rounds] [rows ...]   (default 3 rounds; 100000 1000000 rows)
#include "bench/history_rows.h"
#include "browser/favorites_history/history.h"
#include "browser/store/db.h"
#include "browser/store/history_text_indexer.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace
{

// What a build before the titles were indexed left: a text index of the addresses only.
bool AddEarlierIndex(const QString &file)
{
    sqlite3 *db = nullptr;
    const bool ok =
        sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE sb_history_text USING fts5(site_url, content='', "
                     "tokenize='trigram'); "
                     "INSERT INTO sb_history_text (rowid, site_url) SELECT id, site_url FROM sb_history",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

const char *StepName(TIndexStep step)
{
    switch (step) {
    case TIndexStep::Filled: return "rows added";
    case TIndexStep::Merged: return "segments merged";
    case TIndexStep::Retired: return "earlier index removed";
    case TIndexStep::Done: return "completion";
    case TIndexStep::Failed: return "failed";
    }
    return "";
}

double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

struct TBuildRun {
    THistoryTextIndexer::TFigures figures;
    std::vector<double> lockWaitsMs; // of a tiny query, made every few milliseconds on another thread
    std::vector<double> meanwhileMs; // each call of the work done meanwhile
};

// Builds the text index of an open file as the browser does after its first page, to the end,
// doing `meanwhile` over and over (when given) while a second thread measures how long a tiny
// query waits for the file's lock.
TBuildRun BuildIndex(TDb &db, const std::function<void(int)> &meanwhile = {})
{
    TBuildRun run;
    THistoryTextIndexer indexer(db);
    std::atomic<bool> ended{false};
    std::thread probe([&] {
        while (!ended) {
            QElapsedTimer clock;
            clock.start();
            db.Query(QStringLiteral("SELECT 1"));
            run.lockWaitsMs.push_back(clock.nsecsElapsed() / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    for (int i = 0; !indexer.Figures().ended; ++i) {
        if (!meanwhile) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        meanwhile(i);
        run.meanwhileMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    ended = true;
    probe.join();
    run.figures = indexer.Figures();
    return run;
}

void PrintBuild(const char *what, const TBuildRun &build)
{
    std::printf(
        "  %s: %s, %.0f ms in all, %d steps; another thread's wait for the lock p99 %.1f max %.1f ms\n", what,
        build.figures.complete ? "complete" : "NOT complete", build.figures.totalMs, build.figures.steps,
        Percentile(build.lockWaitsMs, 99), Percentile(build.lockWaitsMs, 100));
    for (const auto &[step, holds] : build.figures.holdsMs)
        std::printf("    %-24s %6zu steps, lock held p50 %.1f p99 %.1f max %.1f ms\n", StepName(step),
                    holds.size(), Percentile(holds, 50), Percentile(holds, 99), Percentile(holds, 100));
}

// p50 and p99 of one round of `runs` calls, in milliseconds. A slow round stops after 20 s
// (with at least 20 calls), so that a full scan per call does not take hours.
std::pair<double, double> Round(int runs, const std::function<void(int)> &work)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    QElapsedTimer round;
    round.start();
    for (int i = 0; i < runs && (i < 20 || round.elapsed() < 20000); ++i) {
        clock.start();
        work(i);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return {Percentile(ms, 50), Percentile(ms, 99)};
}

// "median [min-max]" of one figure over the rounds.
QByteArray Summary(const std::vector<double> &rounds)
{
    std::vector<double> sorted = rounds;
    std::sort(sorted.begin(), sorted.end());
    return QByteArray::number(sorted[sorted.size() / 2], 'f', 2) + " [" +
           QByteArray::number(sorted.front(), 'f', 2) + "-" + QByteArray::number(sorted.back(), 'f', 2) + "]";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};

    // Terms of different rarity that match, and terms that match nothing at all.
    const auto matching = [](int i) {
        switch (i % 3) {
        case 0: return QStringLiteral("site%1.example").arg((i * 7919) % HistorySites);
        case 1: return QStringLiteral("page/%1").arg((i * 104729) % 1000);
        default: return QStringLiteral("example.com");
        }
    };
    const auto missing = [](int i) {
        switch (i % 3) {
        case 0: return QStringLiteral("nosuchsite%1").arg(i);
        case 1: return QStringLiteral("qzx");
        default: return QStringLiteral("site%1.example.org").arg(i);
        }
    };
    TestEnv env;
    std::printf("all times in ms: median [min-max] over %d rounds\n", rounds);
    for (const int rows : sizes) {
        const QString earlier = env.freshDataFile();
        if (!FillHistory(earlier, rows) || !AddEarlierIndex(earlier))
            return 1;
        TDb upgraded;
        if (!upgraded.Open(earlier))
            return 1;
        const TBuildRun replaced = BuildIndex(upgraded);
        upgraded.Close();

        const QString file = env.freshDataFile();
        if (!FillHistory(file, rows))
            return 1;
        TDb db;
        QElapsedTimer opening;
        opening.start();
        if (!db.Open(file))
            return 1;
        const double firstOpen = opening.nsecsElapsed() / 1e6;
        // Until the index is complete, suggestions scan what it lacks.
        THistory building(db);
        const TBuildRun built =
            BuildIndex(db, [&](int i) { building.GetHistoryLike(i % 2 ? matching(i / 2) : missing(i / 2)); });
        db.Close();
        opening.start();
        db.Open(file);
        const double laterOpen = opening.nsecsElapsed() / 1e6;
        THistory history(db);

        std::vector<double> matchP50, matchP99, missP50, missP99, mostP50, mostP99, closedP50, closedP99,
            visit;
        for (int round = 0; round < rounds; ++round) {
            const auto match = Round(300, [&](int i) { history.GetHistoryLike(matching(i)); });
            const auto miss = Round(300, [&](int i) { history.GetHistoryLike(missing(i)); });
            matchP50.push_back(match.first);
            matchP99.push_back(match.second);
            missP50.push_back(miss.first);
            missP99.push_back(miss.second);
            const auto most = Round(30, [&](int) { history.MostVisited(8); });
            mostP50.push_back(most.first);
            mostP99.push_back(most.second);
            const auto closed = Round(30, [&](int) { history.GetClosedHistory(); });
            closedP50.push_back(closed.first);
            closedP99.push_back(closed.second);
            QElapsedTimer clock;
            clock.start();
            constexpr int Visits = 200;
            for (int i = 0; i < Visits; ++i)
                history.AddHistory({QString(), QStringLiteral("New page"),
                                    QStringLiteral("http://new%1.example.com/%2").arg(round).arg(i % 100), 0,
                                    false});
            visit.push_back(clock.nsecsElapsed() / 1e6 / Visits);
        }
        std::printf("\n%d rows (text index %s)\n", rows,
                    db.HistoryTextIndex() == THistoryTextIndex::Ready ? "ready" : "NOT ready");
        std::printf("  first open of the file      %10.0f\n", firstOpen);
        PrintBuild("text index built after it", built);
        PrintBuild("earlier index replaced", replaced);
        std::printf("  suggestions while it is built (%zu, half of them matching nothing): p50 %.2f p99 %.2f "
                    "max %.2f\n",
                    built.meanwhileMs.size(), Percentile(built.meanwhileMs, 50),
                    Percentile(built.meanwhileMs, 99), Percentile(built.meanwhileMs, 100));
        std::printf("  later open                  %10.0f\n", laterOpen);
        std::printf("  suggestions, matching   p50 %s\n", Summary(matchP50).constData());
        std::printf("  suggestions, matching   p99 %s\n", Summary(matchP99).constData());
        std::printf("  suggestions, no match   p50 %s\n", Summary(missP50).constData());
        std::printf("  suggestions, no match   p99 %s\n", Summary(missP99).constData());
        std::printf("  most visited sites      p50 %s\n", Summary(mostP50).constData());
        std::printf("  most visited sites      p99 %s\n", Summary(mostP99).constData());
        std::printf("  closed pages            p50 %s\n", Summary(closedP50).constData());
        std::printf("  closed pages            p99 %s\n", Summary(closedP99).constData());
        std::printf("  recording a visit (each)    %s\n", Summary(visit).constData());
        std::fflush(stdout);
    }
    return 0;
}
