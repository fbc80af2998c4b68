// Memory of tabs of a local page in each engine against bare programs of the same engine
// (bench_floor_webengine, bench_floor_webkit), in interleaved rounds with the order alternating.
// Memory is the proportional set size (PSS) summed over the whole process tree (the browser, the
// Chromium engine's helper processes and the compatibility engine's sandboxed process), read 2 s
// after every page has loaded. The compatibility-engine
// cases store the page's host for that engine first, so the browser opens it there from the
// start, the first page (given on the command line) included. The one-tab figures never touch
// the other engine; the switch case changes one Chromium tab to the compatibility engine and
// measures after the switch (the parked engine included) against the bare QWebView program.
// Prints medians, ranges and per-round ratios; asserts nothing.
// Usage (needs an X server): bench_tabs [rounds]
#include "bench/bench_support.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace
{

struct TCase {
    const char *name;
    bool compatibility; // the host is stored for the compatibility engine
    int tabs;
    bool switchKernel;
    TSeries browserMiB, floorMiB, browserMs, floorMs, switchMs;
};

constexpr int kSettleMs = 2000;

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 6 && QByteArray(argv[1]) == "--browser")
        return RunBrowserChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               atoi(argv[4]), QByteArray(argv[5]) == "switch");

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TestEnv env;
    if (!WriteBenchPage(env.root() + QStringLiteral("site")))
        return 1;
    LocalHttpServer server(env.root() + QStringLiteral("site"));
    if (!server.isRunning())
        return 1;
    const QString url = server.url(QStringLiteral("page.html"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = QFileInfo(self).absolutePath();

    TCase cases[] = {
        {"Chromium", false, 1, false, {}, {}, {}, {}, {}},
        {"Chromium", false, 10, false, {}, {}, {}, {}, {}},
        {"IE", true, 1, false, {}, {}, {}, {}, {}},
        {"IE", true, 10, false, {}, {}, {}, {}, {}},
        {"Chromium->IE", false, 1, true, {}, {}, {}, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (TCase &c : cases) {
            TChildRun browser, bare;
            const QString floor =
                folder + (c.compatibility || c.switchKernel ? QStringLiteral("/bench_floor_webkit")
                                                            : QStringLiteral("/bench_floor_webengine"));
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    browser = RunChild(self,
                                       {QStringLiteral("--browser"),
                                        PrepareProgramFolder(env, url, c.compatibility), url,
                                        QString::number(c.tabs - 1),
                                        c.switchKernel ? QStringLiteral("switch") : QStringLiteral("stay")},
                                       FreshHome(env.root()), kSettleMs);
                else
                    bare = RunChild(floor, {url, QString::number(c.tabs)}, FreshHome(env.root()), kSettleMs);
            }
            if (!browser.ok || !bare.ok) {
                std::fprintf(stderr, "%s %d tabs, round %d failed (browser %d, floor %d)\n", c.name, c.tabs,
                             round, browser.ok, bare.ok);
                continue;
            }
            c.browserMiB.add(browser.pssMiB);
            c.floorMiB.add(bare.pssMiB);
            c.browserMs.add(browser.loadedMs);
            c.floorMs.add(bare.loadedMs);
            if (browser.switchMs >= 0)
                c.switchMs.add(browser.switchMs);
        }
    }

    std::printf(
        "PSS of the process tree in MiB and time from process start to all pages loaded in ms;\n"
        "median (min-max) over interleaved rounds; floors: bare QWebEngineView / QWebView programs\n");
    std::printf("%-13s %4s %-20s %-20s %-18s %-20s %-20s %s\n", "case", "tabs", "browser MiB", "floor MiB",
                "ratio MiB", "browser ms", "floor ms", "switch ms");
    for (const TCase &c : cases) {
        std::printf("%-13s %4d %-20s %-20s %-18s %-20s %-20s %s\n", c.name, c.tabs,
                    qPrintable(c.browserMiB.text()), qPrintable(c.floorMiB.text()),
                    qPrintable(Ratios(c.browserMiB, c.floorMiB).text(2)), qPrintable(c.browserMs.text()),
                    qPrintable(c.floorMs.text()), qPrintable(c.switchMs.text()));
    }
    return 0;
}
