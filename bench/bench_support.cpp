/*
 * Serves both sides of the start-up and tab benchmarks. On the parent side, FreshHome,
 * WriteBenchPage and PrepareProgramFolder set up a separate environment for each run, and RunChild
 * starts the child, timestamps the marker lines it reads from the child's stdout, waits for the
 * child to settle after "ready", measures the child's libraries and the memory of its process
 * tree, and then kills the whole tree. On the child side, RunShownBrowser and RunBrowserChild run
 * the browser in the same process and print markers through Report. TSeries and Ratios reduce the
 * measured figures to a median and a range.
 */
#include "bench/bench_support.h"

#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/shell/application.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "tests/support/process_tree.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace
{

// Counts distinct mapped paths that contain ".so" after their first slash, reading
// /proc/<pid>/maps; a library mapped as several segments is counted once. An unreadable file gives
// 0.
int SharedObjectCount(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) > 0)
            libraries.insert(line.mid(slash));
    }
    return libraries.size();
}

} // namespace

TChildRun RunChild(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment, int settleMs, int timeoutMs)
{
    // The run starts with ok = false, so every early return reports a failure.
    TChildRun run;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    // The clock starts before the process does, so every time includes the launch itself.
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted())
        return run;
    bool ready = false;
    QByteArray pending;
    while (!ready && clock.elapsed() < timeoutMs && child.state() == QProcess::Running) {
        // Each wait lasts at most the time left before the timeout and at least 1 ms; when it
        // times out, the loop conditions are checked again.
        if (!child.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            continue;
        // Every line that arrives in one read gets the same timestamp, in milliseconds with a
        // fraction.
        const double now = clock.nsecsElapsed() / 1e6;
        pending += child.readAllStandardOutput();
        // pending keeps an unfinished last line until the next read completes it.
        for (int end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end).trimmed();
            if (line == "shown")
                run.shownMs = now;
            else if (line == "loaded")
                run.loadedMs = now;
            else if (line.startsWith("switched "))
                run.switchMs = line.mid(9).toDouble();
            else if (line.startsWith("returned "))
                run.returnMs = line.mid(9).toDouble();
            else if (line.startsWith("discarded "))
                run.discarded = line.mid(10).toInt();
            else if (line == "ready")
                ready = true;
        }
    }
    // A child that never prints "ready" yields no memory figures and leaves ok false.
    if (ready) {
        // The parent's event loop runs for settleMs so the child can finish its background work
        // before it is measured.
        QEventLoop settle;
        QTimer::singleShot(settleMs, &settle, &QEventLoop::quit);
        settle.exec();
        run.sharedObjects = SharedObjectCount(child.processId());
        run.memory = TreeMemory(child.processId());
        run.pssMiB = run.memory.pssMiB;
        // A child that prints "ready" without "loaded" still counts as failed.
        run.ok = run.loadedMs > 0;
    }
    EndProcessTree(child);
    return run;
}

TTreeMemory TreeMemory(qint64 root)
{
    TTreeMemory memory;
    for (qint64 pid : processTree(root))
        memory.pssMiB += RollupKiB(pid, {"Pss"}) / 1024.0;
    memory.privateMiB = ProcessTreePrivateKiB(root) / 1024.0;
    return memory;
}

void EndProcessTree(QProcess &child)
{
    // The tree is collected before the kill, while the descendants can still be found under the
    // child's pid.
    const QList<qint64> tree = processTree(child.processId());
    child.kill();
    child.waitForFinished(10000);
    for (qint64 pid : tree)
        ::kill(pid_t(pid), SIGKILL);
}

QProcessEnvironment FreshHome(const QString &root)
{
    // Each call gets a new folder in this process: home-0, home-1, and so on. root is joined to it
    // without a separator, so root must end with one.
    static int counter = 0;
    const QString home = root + QStringLiteral("home-%1").arg(counter++);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The second element is appended to the home folder; an empty one means the home folder
    // itself.
    const QList<QPair<QString, QString>> folders = {
        {QStringLiteral("HOME"), QString()},
        {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config")},
        {QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/.cache")},
        {QStringLiteral("XDG_RUNTIME_DIR"), QString()},
    };
    for (const auto &folder : folders) {
        QDir().mkpath(home + folder.second);
        environment.insert(folder.first, home + folder.second);
    }
    // The folder is restricted to its owner, which matters because XDG_RUNTIME_DIR points to it as
    // well.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No online service: the figures are the browser's own.
    QDir().mkpath(home + QStringLiteral("/.config/Quorinza"));
    QFile settings(home + QStringLiteral("/.config/Quorinza/Pelvane1.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Service]\nBaseUrl=\n");
    return environment;
}

bool WriteBenchPage(const QString &folder)
{
    QDir().mkpath(folder);
    QFile page(folder + QStringLiteral("/page.html"));
    if (!page.open(QIODevice::WriteOnly))
        return false;
    QByteArray body = "<html><head><title>bench</title></head><body>";
    for (int i = 0; i < 200; ++i)
        body += "<p>Paragraph " + QByteArray::number(i) + " of a local page <a href='#'>link</a></p>";
    // The result is true when any bytes were written.
    return page.write(body + "</body></html>") > 0;
}

QString PrepareProgramFolder(const TestEnv &env, const QString &url, bool compatibilityHost)
{
    const QString program = env.freshProgramFolder();
    TDb db;
    db.Open(program + QStringLiteral("dat/data.dat"));
    TConfig config(db);
    config.WriteSetting(3, QString());
    config.WriteSetting(13, QStringLiteral("0"));
    // The host of url is stored with KernelIe, so the browser opens that address in that engine.
    if (compatibilityHost)
        TDomainKernel(db).StoreKernel(url, KernelIe);
    return program;
}

// The values are copied before sorting because the method is const. For example, {3,1,2} gives 2,
// {4,1,3,2} gives 2.5, and an empty series gives 0.
double TSeries::median() const
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double TSeries::min() const
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double TSeries::max() const
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// For example, {1,2,4} with one decimal gives "2.0 (1.0-4.0)".
QString TSeries::text(int decimals) const
{
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(), 0, 'f', decimals)
        .arg(min(), 0, 'f', decimals)
        .arg(max(), 0, 'f', decimals);
}

// Values are paired by index up to the shorter series, and pairs whose divisor is not positive are
// dropped: a = {10,9} and b = {5,0,2} give {2}.
TSeries Ratios(const TSeries &a, const TSeries &b)
{
    TSeries ratios;
    for (size_t i = 0; i < std::min(a.values.size(), b.values.size()); ++i) {
        if (b.values[i] > 0)
            ratios.add(a.values[i] / b.values[i]);
    }
    return ratios;
}

// When the condition already holds, no event loop runs. Otherwise the condition is polled every 2
// ms, the single-shot timer ends the loop at the timeout, and a last check decides the result.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(2);
    loop.exec();
    return condition();
}

void Report(const char *marker)
{
    std::printf("%s\n", marker);
    // The flush is needed because stdout into a pipe is buffered, and without it the parent would
    // read the markers late and record wrong times.
    std::fflush(stdout);
}

int RunShownBrowser(int argc, char **argv, const QString &programFolder, const QString &url,
                    const std::function<int(TFormMain &)> &run, const std::function<void()> &adjustRuntime)
{
    // As the program's entry does it.
    ProgramFolder = programFolder;
    // Engine settings are set, and adjusted by adjustRuntime, before TApplication is constructed;
    // the shared-GL attribute also has to be set before the application object exists.
    ConfigureEngineRuntime();
    if (adjustRuntime)
        adjustRuntime();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    TDb db;
    TFormMain form(db, url);
    form.show();
    // If the window is not exposed within 60 s, the function returns 1 without printing "shown".
    if (!WaitUntil([&form] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 60000))
        return 1;
    Report("shown");
    return run(form);
}

int RunBrowserChild(int argc, char **argv, const QString &programFolder, const QString &url, int extraTabs,
                    bool switchKernel)
{
    return RunShownBrowser(argc, argv, programFolder, url, [&](TFormMain &form) {
        // A tab counts as showing the page only when it exists, is loaded, and its visible
        // engine's address equals url exactly.
        const auto showsPage = [&form, &url](const TBrowserTab *tab) {
            const TEngine *engine = form.VisibleEngine(tab);
            return tab && tab->Loaded && engine && engine->Address() == url;
        };
        if (!WaitUntil([&] { return form.InitDone && showsPage(form.CurrentTab()); }, 120000))
            return 1;
        // The new tabs are taken to be the ids that follow TabIdCounter: with a counter of 1 and
        // extraTabs = 2, ids 2 and 3 are checked.
        const int firstExtra = form.TabIdCounter + 1;
        for (int i = 0; i < extraTabs; ++i)
            form.OpenInNewTab(url, 0);
        const auto allLoaded = [&] {
            for (int id = firstExtra; id < firstExtra + extraTabs; ++id) {
                if (!showsPage(form.FindTab(id)))
                    return false;
            }
            return true;
        };
        if (!WaitUntil(allLoaded, 120000))
            return 1;
        Report("loaded");

        if (switchKernel) {
            TBrowserTab *tab = form.CurrentTab();
            const int kernelBefore = tab->Kernel;
            QElapsedTimer clock;
            clock.start();
            form.ImageKernelClick();
            if (!WaitUntil([&] { return tab->Kernel != kernelBefore && showsPage(tab); }, 60000))
                return 1;
            // This line is not flushed here; the flush in Report("ready") sends it, so it arrives
            // before "ready".
            std::printf("switched %lld\n", static_cast<long long>(clock.elapsed()));
        }
        Report("ready");
        // The browser keeps running until the parent kills it, so the memory is measured on a live
        // process.
        return QCoreApplication::exec();
    });
}
