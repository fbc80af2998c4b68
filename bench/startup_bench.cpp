// Start-up of the browser against a bare QWebEngineView program (bench_floor_webengine), and on
// a page of a host listed for the compatibility engine against a bare QWebView program
// (bench_floor_webkit), in interleaved rounds with the order alternating: from process start (the parent's
// clock, read just before it starts the process) to the window first shown, and to the first page (an address
// on 127.0.0.1 given on the command line) loaded. Each run is a fresh process with a fresh data file and
// HOME. Prints medians, ranges and the per-round ratios; asserts nothing. Usage (needs an X server):
// bench_startup [rounds]
#include "bench/bench_support.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--browser")
        return RunBrowserChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               0, false);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    TestEnv env;
    if (!WriteBenchPage(env.root() + QStringLiteral("site")))
        return 1;
    LocalHttpServer server(env.root() + QStringLiteral("site"));
    if (!server.isRunning())
        return 1;
    const QString url = server.url(QStringLiteral("page.html"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = QFileInfo(self).absolutePath();

    // A start on a Chromium page against the bare QWebEngineView program, and one on a page of a
    // host listed for the compatibility engine (its process included) against the bare QWebView
    // program.
    bool measured = false;
    for (const bool compatibility : {false, true}) {
        const QString floor = folder + (compatibility ? QStringLiteral("/bench_floor_webkit")
                                                      : QStringLiteral("/bench_floor_webengine"));
        TSeries browserShown, browserLoaded, browserLibraries, floorShown, floorLoaded, floorLibraries;
        for (int round = 0; round < rounds; ++round) {
            TChildRun browser, bare;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    browser = RunChild(
                        self,
                        {QStringLiteral("--browser"), PrepareProgramFolder(env, url, compatibility), url},
                        FreshHome(env.root()), 0);
                else
                    bare = RunChild(floor, {url}, FreshHome(env.root()), 0);
            }
            if (!browser.ok || !bare.ok) {
                std::fprintf(stderr, "round %d failed (browser %d, floor %d)\n", round, browser.ok, bare.ok);
                continue;
            }
            browserShown.add(browser.shownMs);
            browserLoaded.add(browser.loadedMs);
            browserLibraries.add(browser.sharedObjects);
            floorShown.add(bare.shownMs);
            floorLoaded.add(bare.loadedMs);
            floorLibraries.add(bare.sharedObjects);
        }
        std::printf("\n%s start, rounds: %zu (browser and bare %s program interleaved)\n",
                    compatibility ? "compatibility-page" : "Chromium-page", browserShown.values.size(),
                    compatibility ? "QWebView" : "QWebEngineView");
        std::printf("median (min-max)       %-24s %-24s %s\n", "browser", "floor", "ratio browser/floor");
        const auto row = [](const char *name, const TSeries &a, const TSeries &b) {
            std::printf("%-22s %-24s %-24s %s\n", name, qPrintable(a.text()), qPrintable(b.text()),
                        qPrintable(Ratios(a, b).text(2)));
        };
        row("window shown ms", browserShown, floorShown);
        row("first page loaded ms", browserLoaded, floorLoaded);
        row("shared objects", browserLibraries, floorLibraries);
        measured = measured || !browserShown.values.empty();
    }
    return measured ? 0 : 1;
}
