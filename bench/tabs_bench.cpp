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
//
// Fifty tabs: an index page clicks its 50 links, each opening a different page of the local
// server in a new tab, in the browser and in Chromium (the "chromium" program) side by side.
// Memory is private memory (Private_Clean + Private_Dirty) and PSS of the whole process tree,
// read 2 s after all 50 pages have loaded. The browser runs three ways: with the default memory
// budget; with budgetMiB in its settings file, where it discards tabs until under the budget (or
// none may go) and then shows one discarded tab again, timed until it has loaded; and with the
// engine's own process model (a renderer per tab) instead of one renderer per site.
// Usage (needs an X server): bench_tabs [rounds] [budgetMiB] [fifty-rounds]
#include "bench/bench_support.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include "browser/engines/browser_tab.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/application.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "browser/shell/tab_keeper.h"
#include "browser/store/db.h"
#include "common/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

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
constexpr int kFiftyTabs = 50;

// index.html clicks its links once loaded; page<i>.html tells the server when it has loaded.
// The run's tag goes from the index's query to every page, so each run counts its own.
bool WriteFiftyPages(const QString &folder)
{
    QByteArray index = "<html><head><title>index</title></head><body onload=\"clickAll()\"><script>"
                       "function clickAll() { var links = document.getElementsByTagName('a');"
                       "  for (var i = 0; i < links.length; ++i) {"
                       "    links[i].href += location.search; links[i].click(); } }</script>";
    for (int i = 1; i <= kFiftyTabs; ++i) {
        index += "<a target='_blank' href='page" + QByteArray::number(i) + ".html'>" + QByteArray::number(i) +
                 "</a> ";
        QByteArray page =
            "<html><head><title>Page " + QByteArray::number(i) +
            "</title></head><body onload=\"new Image().src = 'loaded.txt' + location.search + '&" +
            QByteArray::number(i) + "'\"><h1>Page " + QByteArray::number(i) + "</h1>";
        for (int p = 0; p < 200; ++p)
            page += "<p>Paragraph " + QByteArray::number(p) + " of page " + QByteArray::number(i) +
                    " <a href='#'>link</a></p>";
        QFile file(folder + QStringLiteral("/page%1.html").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(page + "</body></html>") <= 0)
            return false;
    }
    QFile file(folder + QStringLiteral("/index.html"));
    QFile loaded(folder + QStringLiteral("/loaded.txt"));
    return file.open(QIODevice::WriteOnly) && file.write(index + "</body></html>") > 0 &&
           loaded.open(QIODevice::WriteOnly) && loaded.write("ok") > 0;
}

// Runs the event loop for ms (the parent's pauses between looks at its children).
void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Child side: the browser on the index page until its 50 tabs have loaded; with a budget, then
// discards as the browser does over it, and shows the first discarded tab again.
int RunFiftyChild(int argc, char **argv, const QString &programFolder, const QString &url,
                  bool rendererPerTab)
{
    // The engine's own process model, as the browser had it before pages of a site shared one.
    const auto rendererPerTabFlags = [] {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").replace("--process-per-site", "").trimmed());
    };
    return RunShownBrowser(
        argc, argv, programFolder, url,
        [&](TFormMain &form) {
            const auto pageTabs = [&form] {
                std::vector<TBrowserTab *> tabs;
                for (auto &entry : form.TabMap) {
                    const TEngine *engine = form.VisibleEngine(entry.second.get());
                    if (engine && engine->Address().contains(QLatin1String("/page")))
                        tabs.push_back(entry.second.get());
                }
                return tabs;
            };
            if (!WaitUntil(
                    [&] {
                        const std::vector<TBrowserTab *> tabs = pageTabs();
                        return tabs.size() == kFiftyTabs &&
                               std::all_of(tabs.begin(), tabs.end(),
                                           [](const TBrowserTab *t) { return t->Loaded; });
                    },
                    300000))
                return 1;
            Report("loaded");

            TTabKeeper &keeper = *form.TabKeeper;
            const auto discarded = [&] {
                int count = 0;
                for (auto &entry : form.TabMap) {
                    const TEngine *engine = form.VisibleEngine(entry.second.get());
                    count += engine && engine->Lifecycle() == TLifecycle::Discarded;
                }
                return count;
            };
            // Checks as the keeper's own timer does over the budget, without its pauses in between.
            for (int before = -1;
                 keeper.MemoryKiB() > keeper.Limits.MemoryBudgetKiB && discarded() != before;) {
                before = discarded();
                keeper.Check();
                Pause(1000);
            }
            std::printf("discarded %d\n", discarded());
            for (TBrowserTab *tab : pageTabs()) {
                if (form.VisibleEngine(tab)->Lifecycle() != TLifecycle::Discarded)
                    continue;
                QElapsedTimer clock;
                clock.start();
                form.SwitchToPage(form.FrameBrowser1->PageControl1->IndexOf(tab->Sheet));
                WaitUntil([&] { return !tab->Loaded; }, 10000);
                if (!WaitUntil([&] { return tab->Loaded; }, 60000))
                    return 1;
                std::printf("returned %lld\n", static_cast<long long>(clock.elapsed()));
                break;
            }
            Report("ready");
            return QCoreApplication::exec();
        },
        rendererPerTab ? std::function<void()>(rendererPerTabFlags) : std::function<void()>());
}

// Chromium on the same index page in a fresh profile, until the server has seen all 50 pages
// load; measured as the browser is.
TChildRun RunChromium(const QString &chromium, const QString &url, const QString &tag,
                      const LocalHttpServer &server, const QProcessEnvironment &environment)
{
    TChildRun run;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    const QString profile = environment.value(QStringLiteral("HOME")) + QStringLiteral("/chromium");
    QStringList arguments = {
        QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-popup-blocking"),
        QStringLiteral("--password-store=basic"),     url};
    if (geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QElapsedTimer clock;
    clock.start();
    child.start(chromium, arguments);
    if (!child.waitForStarted())
        return run;
    const QString loadedPrefix = QStringLiteral("/loaded.txt?") + tag + QLatin1Char('&');
    while (clock.elapsed() < 300000 && child.state() == QProcess::Running) {
        int loaded = 0;
        for (const QJsonObject &request : server.requests())
            loaded += request.value(QStringLiteral("path")).toString().startsWith(loadedPrefix);
        if (loaded >= kFiftyTabs) {
            run.loadedMs = clock.elapsed();
            break;
        }
        Pause(200);
    }
    if (run.loadedMs > 0) {
        Pause(kSettleMs);
        run.memory = TreeMemory(child.processId());
        run.pssMiB = run.memory.pssMiB;
        run.ok = true;
    }
    EndProcessTree(child);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--fifty")
        return RunFiftyChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QByteArray(argv[4]) == "per-tab");
    if (argc >= 6 && QByteArray(argv[1]) == "--browser")
        return RunBrowserChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               atoi(argv[4]), QByteArray(argv[5]) == "switch");

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(0, atoi(argv[1])) : 5;
    const int budgetMiB = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    const int fiftyRounds = argc > 3 ? std::max(0, atoi(argv[3])) : 3;
    TestEnv env;
    if (!WriteBenchPage(env.root() + QStringLiteral("site")) ||
        !WriteFiftyPages(env.root() + QStringLiteral("site")))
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
    std::fflush(stdout);

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        std::printf("\nfifty tabs: no chromium program, skipped\n");
        return 0;
    }
    struct TFifty {
        const char *name;
        TSeries privateMiB, pssMiB, loadedMs, returnMs, discarded;
    } fifty[] = {{"chromium", {}, {}, {}, {}, {}},
                 {"browser, default budget", {}, {}, {}, {}, {}},
                 {"browser, low budget", {}, {}, {}, {}, {}},
                 {"browser, renderer per tab", {}, {}, {}, {}, {}}};
    constexpr int kFiftyCases = sizeof(fifty) / sizeof(fifty[0]);
    int runTag = 0;
    for (int round = 0; round < fiftyRounds; ++round) {
        for (int turn = 0; turn < kFiftyCases; ++turn) {
            const int which = (turn + round) % kFiftyCases;
            const QString tag = QStringLiteral("run%1").arg(++runTag);
            const QString index = server.url(QStringLiteral("index.html?") + tag);
            const QProcessEnvironment home = FreshHome(env.root());
            TChildRun run;
            if (which == 0) {
                run = RunChromium(chromium, index, tag, server, home);
            } else {
                if (which == 2) {
                    QSettings settings(home.value(QStringLiteral("XDG_CONFIG_HOME")) +
                                           QStringLiteral("/Quorinza/Pelvane1.ini"),
                                       QSettings::IniFormat);
                    settings.setValue(QStringLiteral("Tabs/MemoryBudgetMiB"), budgetMiB);
                }
                run = RunChild(self,
                               {QStringLiteral("--fifty"), PrepareProgramFolder(env, index, false), index,
                                which == 3 ? QStringLiteral("per-tab") : QStringLiteral("per-site")},
                               home, kSettleMs, 600000);
            }
            if (!run.ok) {
                std::fprintf(stderr, "%s, round %d failed\n", fifty[which].name, round);
                continue;
            }
            fifty[which].privateMiB.add(run.memory.privateMiB);
            fifty[which].pssMiB.add(run.memory.pssMiB);
            fifty[which].loadedMs.add(run.loadedMs);
            if (run.returnMs >= 0)
                fifty[which].returnMs.add(run.returnMs);
            if (run.discarded >= 0)
                fifty[which].discarded.add(run.discarded);
        }
    }
    std::printf("\nFifty tabs opened by clicking links; memory of the process tree in MiB once loaded "
                "(low budget: %d MiB, after discarding); median (min-max)\n",
                budgetMiB);
    std::printf("%-25s %-20s %-20s %-18s %-22s %-14s %s\n", "case", "private MiB", "PSS MiB", "private ratio",
                "all loaded ms", "discarded", "discarded tab back ms");
    for (const TFifty &f : fifty) {
        std::printf(
            "%-25s %-20s %-20s %-18s %-22s %-14s %s\n", f.name, qPrintable(f.privateMiB.text()),
            qPrintable(f.pssMiB.text()), qPrintable(Ratios(f.privateMiB, fifty[0].privateMiB).text(2)),
            qPrintable(f.loadedMs.text()), qPrintable(f.discarded.text()), qPrintable(f.returnMs.text()));
    }
    return 0;
}
