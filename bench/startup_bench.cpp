// Start-up of the browser against a bare QWebEngineView program (bench_floor_webengine), on a page
// of a host listed for the compatibility engine against a bare QWebView program
// (bench_floor_webkit), and with a big history that has no text index yet against a new data
// file. Interleaved rounds with the order alternating: from process start (the parent's clock,
// read just before it starts the process) to the window first shown, and to the first page (an
// address on 127.0.0.1 given on the command line) loaded. Each run is a fresh process with a fresh
// data file and HOME. Prints medians, ranges and the per-round ratios; asserts nothing.
// Usage (needs an X server): bench_startup [rounds] [history rows]   (default 11 rounds, 1000000 rows)
#include "bench/bench_support.h"
#include "bench/history_rows.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

namespace
{

// Two programs started in turns, the first compared with the second.
struct TComparison {
    QString title;
    const char *firstName;
    const char *secondName;
    std::function<TChildRun()> first;
    std::function<TChildRun()> second;
};

bool Measure(const TComparison &comparison, int rounds)
{
    TSeries firstShown, firstLoaded, firstLibraries, secondShown, secondLoaded, secondLibraries;
    for (int round = 0; round < rounds; ++round) {
        TChildRun first, second;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0)
                first = comparison.first();
            else
                second = comparison.second();
        }
        if (!first.ok || !second.ok) {
            std::fprintf(stderr, "round %d failed (%s %d, %s %d)\n", round, comparison.firstName, first.ok,
                         comparison.secondName, second.ok);
            continue;
        }
        firstShown.add(first.shownMs);
        firstLoaded.add(first.loadedMs);
        firstLibraries.add(first.sharedObjects);
        secondShown.add(second.shownMs);
        secondLoaded.add(second.loadedMs);
        secondLibraries.add(second.sharedObjects);
    }
    std::printf("\n%s, rounds: %zu\n", qPrintable(comparison.title), firstShown.values.size());
    std::printf("median (min-max)       %-24s %-24s ratio %s/%s\n", comparison.firstName,
                comparison.secondName, comparison.firstName, comparison.secondName);
    const auto row = [](const char *name, const TSeries &a, const TSeries &b) {
        std::printf("%-22s %-24s %-24s %s\n", name, qPrintable(a.text()), qPrintable(b.text()),
                    qPrintable(Ratios(a, b).text(2)));
    };
    row("window shown ms", firstShown, secondShown);
    row("first page loaded ms", firstLoaded, secondLoaded);
    row("shared objects", firstLibraries, secondLibraries);
    std::fflush(stdout);
    return !firstShown.values.empty();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--browser")
        return RunBrowserChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               0, false);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const int historyRows = argc > 2 ? std::max(1, atoi(argv[2])) : 1000000;
    TestEnv env;
    if (!WriteBenchPage(env.root() + QStringLiteral("site")))
        return 1;
    LocalHttpServer server(env.root() + QStringLiteral("site"));
    if (!server.isRunning())
        return 1;
    const QString url = server.url(QStringLiteral("page.html"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = QFileInfo(self).absolutePath();

    // The browser on a fresh program folder, whose data file is replaced by a copy of dataFile
    // when one is given (and removed after the run: they are big).
    const auto browser = [&](bool compatibility, const QString &dataFile) {
        const QString program = PrepareProgramFolder(env, url, compatibility);
        const QString file = program + QStringLiteral("dat/data.dat");
        if (!dataFile.isEmpty() && !(QFile::remove(file) && QFile::copy(dataFile, file)))
            return TChildRun();
        const TChildRun run =
            RunChild(self, {QStringLiteral("--browser"), program, url}, FreshHome(env.root()), 0);
        if (!dataFile.isEmpty())
            QFile::remove(file);
        return run;
    };
    const auto floor = [&](const char *name) {
        return [&, name] {
            return RunChild(folder + QLatin1Char('/') + QLatin1String(name), {url}, FreshHome(env.root()), 0);
        };
    };
    // A data file as an earlier build left it: settings as in every run, the history without index.
    const QString bigHistory = PrepareProgramFolder(env, url, false) + QStringLiteral("dat/data.dat");
    if (!FillHistory(bigHistory, historyRows))
        return 1;

    const QList<TComparison> comparisons{
        {QStringLiteral("Chromium-page start (browser and bare QWebEngineView program interleaved)"),
         "browser", "floor", [&] { return browser(false, QString()); }, floor("bench_floor_webengine")},
        {QStringLiteral("compatibility-page start (browser and bare QWebView program interleaved)"),
         "browser", "floor", [&] { return browser(true, QString()); }, floor("bench_floor_webkit")},
        {QStringLiteral("Chromium-page start with %1 history rows without text index against a new data file")
             .arg(historyRows),
         "big", "new", [&] { return browser(false, bigHistory); }, [&] { return browser(false, QString()); }},
    };
    bool measured = false;
    for (const TComparison &comparison : comparisons)
        measured = Measure(comparison, rounds) || measured;
    return measured ? 0 : 1;
}
