// Opening tabs of a local page in each engine: wall time and peak memory of the whole process
// tree (browser and engine helper processes), and the time of one kernel switch.
// Usage: bench_tabs            (prints one line per engine and tab count)
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/shell/application.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

namespace
{

// Runs the real event loop until the condition holds. (QTest's waits sleep between rounds of
// events, which slows the Chromium engine's many small hand-offs and would skew the figures.)
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    if (!condition())
        loop.exec();
    return condition();
}

bool allLoaded(TFormMain &form, int firstId, int count)
{
    for (int id = firstId; id < firstId + count; ++id) {
        const TBrowserTab *tab = form.FindTab(id);
        if (!tab || !tab->Loaded)
            return false;
    }
    return true;
}

// Child: open `count` tabs of `url` with `kernel`, print "<open ms> <switch ms or -1>".
int runOnce(int argc, char **argv)
{
    const int kernel = atoi(argv[2]);
    const int count = atoi(argv[3]);
    const QString url = QString::fromLocal8Bit(argv[4]);
    ProgramFolder = QString::fromLocal8Bit(argv[5]);
    ConfigureEngineRuntime();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    TDb db;
    TFormMain form(db, QString());
    form.show();
    if (!waitUntil([&form] { return form.InitDone.load(); }, 30000))
        return 1;
    QElapsedTimer clock;
    clock.start();
    const int firstId = form.TabIdCounter + 1;
    for (int i = 0; i < count; ++i)
        form.OpenInNewTab(url, kernel);
    if (!waitUntil([&] { return allLoaded(form, firstId, count); }, 120000))
        return 1;
    const qint64 opened = clock.elapsed();
    qint64 switched = -1;
    if (count == 1) {
        clock.restart();
        form.ImageKernelClick();
        TBrowserTab *tab = form.CurrentTab();
        if (waitUntil([&] { return tab->Loaded && form.VisibleEngine(tab)->Address() == url; }, 60000))
            switched = clock.elapsed();
    }
    std::printf("%lld %lld\n", static_cast<long long>(opened), static_cast<long long>(switched));
    std::fflush(stdout);
    form.close();
    return 0;
}

// Resident memory of a process and all its descendants, in KiB.
qint64 treeRssKiB(qint64 root)
{
    std::map<qint64, qint64> parentOf;
    std::map<qint64, qint64> rss;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parentOf[pid] = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("VmRSS:"))
                rss[pid] = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    qint64 total = 0;
    for (const auto &[pid, kib] : rss) {
        for (qint64 p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == root) {
                total += kib;
                break;
            }
        }
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 6 && QByteArray(argv[1]) == "--once")
        return runOnce(argc, argv);

    QCoreApplication app(argc, argv);
    TestEnv env;
    QDir().mkpath(env.root() + QStringLiteral("site"));
    {
        QFile page(env.root() + QStringLiteral("site/page.html"));
        if (!page.open(QIODevice::WriteOnly))
            return 1;
        QByteArray body = "<html><head><title>bench</title></head><body>";
        for (int i = 0; i < 200; ++i)
            body += "<p>Paragraph " + QByteArray::number(i) + " of a local page <a href='#'>link</a></p>";
        page.write(body + "</body></html>");
    }
    LocalHttpServer server(env.root() + QStringLiteral("site"));
    if (!server.isRunning())
        return 1;

    std::printf("%-10s %5s %12s %16s %12s\n", "engine", "tabs", "open ms", "peak tree MiB", "switch ms");
    for (int kernel : {0, 1}) {
        for (int count : {1, 10}) {
            const QString program = env.freshProgramFolder();
            {
                TDb db;
                db.Open(program + QStringLiteral("dat/data.dat"));
                TConfig config(db);
                config.WriteSetting(3, QString());
                config.WriteSetting(13, QStringLiteral("0"));
            }
            QProcess child;
            child.start(QString::fromLocal8Bit(argv[0]),
                        {QStringLiteral("--once"), QString::number(kernel), QString::number(count),
                         server.url(QStringLiteral("page.html")), program});
            child.waitForStarted();
            qint64 peak = 0;
            while (!child.waitForFinished(50))
                peak = std::max(peak, treeRssKiB(child.processId()));
            const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
            if (numbers.size() != 2) {
                std::printf("%-10s %5d   failed\n", kernel ? "IE" : "Chromium", count);
                continue;
            }
            std::printf("%-10s %5d %12s %16.1f %12s\n", kernel ? "IE" : "Chromium", count,
                        numbers[0].constData(), peak / 1024.0,
                        numbers[1] == "-1" ? "-" : numbers[1].constData());
        }
    }
    return 0;
}
