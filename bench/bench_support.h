#pragma once

// What the start-up and tab benchmarks share: the browser and the floor programs run as child
// processes that print "shown" and "loaded" on their own lines; the parent times those lines
// from just before it starts the process and reads the memory of the whole process tree.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TestEnv;

class QProcess;

// Memory of a process and all its descendants.
struct TTreeMemory {
    double pssMiB = 0;     // proportional: shared pages divided among the processes mapping them
    double privateMiB = 0; // Private_Clean + Private_Dirty: pages no other process maps
};
TTreeMemory TreeMemory(qint64 root);

// Kills a child and everything below it.
void EndProcessTree(QProcess &child);

struct TChildRun {
    bool ok = false;
    double shownMs = 0;    // process start to the window first exposed
    double loadedMs = 0;   // process start to every page loaded
    double pssMiB = 0;     // proportional memory of the process tree once loaded and settled
    int sharedObjects = 0; // libraries mapped into the main process once loaded
    double switchMs = -1;  // a child's own "switched <ms>" line: one kernel switch until loaded
    double returnMs = -1;  // a child's own "returned <ms>" line: a discarded tab shown again
    int discarded = -1;    // a child's own "discarded <n>" line: tabs it discarded
    TTreeMemory memory;
};

// Starts `program`, times its "shown" and "loaded" lines, waits `settleMs` after "loaded",
// measures, and ends the whole process tree.
TChildRun RunChild(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, int settleMs, int timeoutMs = 120000);

// A private HOME (and XDG folders) under `root` for one run, so no run sees another's caches.
QProcessEnvironment FreshHome(const QString &root);

// Writes the benchmarks' page ("page.html", a title and 200 paragraphs) into `folder`.
bool WriteBenchPage(const QString &folder);

// A fresh program folder for one browser run: no home page, no default-browser question, and
// with `compatibilityHost` the host of `url` stored for the compatibility engine.
QString PrepareProgramFolder(const TestEnv &env, const QString &url, bool compatibilityHost);

// Median, minimum and maximum of a series.
struct TSeries {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const;
    double min() const;
    double max() const;
    // "median (min-max)" with the given number of decimals
    QString text(int decimals = 0) const;
};

// Median of the per-round ratios a[i] / b[i].
TSeries Ratios(const TSeries &a, const TSeries &b);

class TFormMain;

// The browser as the program's entry starts it (`adjustRuntime`, if given, changes the engines'
// settings just before), with `url` as the first command-line argument; once its window is
// shown, prints "shown" and returns what `run` returns.
int RunShownBrowser(int argc, char **argv, const QString &programFolder, const QString &url,
                    const std::function<int(TFormMain &)> &run,
                    const std::function<void()> &adjustRuntime = {});

// Child side of the browser: the window as the program's entry starts it, with `url` as the
// first command-line argument; `extraTabs` more tabs of the same address open once the first
// page has loaded (each with the kernel the host table gives). Prints "shown" and "loaded";
// with `switchKernel` the tab then changes engine once and "switched <ms>" follows "loaded".
int RunBrowserChild(int argc, char **argv, const QString &programFolder, const QString &url, int extraTabs,
                    bool switchKernel);

// Runs the event loop until `condition` holds (no sleeping between rounds of events).
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);

// Prints a marker line for the parent at once.
void Report(const char *marker);
