// Throughput of one large download from a loopback server against `curl -o` of the same file
// from the same server, taking turns (odd runs start with curl), and the database writes per
// second of transfer. Prints every run, then the median and the range of each figure.
// Usage: bench_download [size [runs]]   size in bytes, or with a K, M or G suffix; without it
// the size is chosen so that curl needs at least 5 seconds. 5 runs by default.
#include "browser/downloads/download_queue.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr qint64 MiB = 1024 * 1024;
constexpr double LeastSeconds = 5.0;

qint64 ParseSize(QByteArray text)
{
    qint64 unit = 1;
    const char suffix = text.isEmpty() ? 0 : char(QChar::toUpper(text.back()));
    if (suffix == 'K' || suffix == 'M' || suffix == 'G') {
        unit = suffix == 'K' ? 1024 : suffix == 'M' ? MiB : 1024 * MiB;
        text.chop(1);
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? value * unit : -1;
}

// The first and the last mebibyte of the source are random; the rest is a hole, so a source of
// many gigabytes costs no disk and no time to make.
QByteArray Marker(int seed)
{
    QByteArray block(int(MiB), Qt::Uninitialized);
    QRandomGenerator(quint32(seed)).fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    return block;
}

bool WriteSource(const QString &path, qint64 size)
{
    QFile file(path);
    return size >= 2 * MiB && file.open(QIODevice::WriteOnly) && file.write(Marker(1)) == MiB &&
           file.resize(size - MiB) && file.seek(size - MiB) && file.write(Marker(2)) == MiB;
}

// Same size and same marked ends as the source.
bool Identical(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size || file.read(MiB) != Marker(1))
        return false;
    return file.seek(size - MiB) && file.read(MiB) == Marker(2);
}

double MegabytesPerSecond(qint64 bytes, qint64 msecs)
{
    return msecs > 0 ? bytes / double(MiB) / (msecs / 1000.0) : 0;
}

// Milliseconds curl needs, or -1.
qint64 RunCurl(const QString &url, const QString &target)
{
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-r"), QStringLiteral("0-"),
                                        QStringLiteral("-o"), target, url});
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

struct TRun {
    qint64 oursMs = 0;
    qint64 curlMs = 0;
    qint64 writes = 0;
};

// Milliseconds our download needs; writes counts the database writes it caused.
qint64 RunOurs(TDb &db, const QString &url, const QString &target, qint64 size, qint64 &writes)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    TStoreWriter writer;
    TDownloadQueue queue(db, writer, nullptr);
    // Every progress report and the end are one database write each.
    queue.OnProgress = [&writes](const TDownloadInfo &) { ++writes; };
    queue.OnFinish = [&](const TDownloadInfo &info) {
        ++writes;
        elapsed = info.finished == TDownloadInfo::Finished ? clock.elapsed() : -1;
        loop.quit();
    };
    clock.start();
    if (!queue.StartTask(url, target, size))
        return -1;
    loop.exec();
    return elapsed;
}

struct TSummary {
    double median, low, high;
};

TSummary Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void PrintSummary(const char *label, const TSummary &summary, const char *unit)
{
    std::printf("%-22s median %8.1f %s   range %.1f - %.1f\n", label, summary.median, unit, summary.low,
                summary.high);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 size = argc > 1 ? ParseSize(QByteArray(argv[1])) : 0;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    if (size < 0 || (argc > 1 && size < 2 * MiB) || runs < 1) {
        std::fprintf(stderr, "usage: %s [size[K|M|G] (at least 2M) [runs]]\n", argv[0]);
        return 2;
    }

    TestEnv env;
    const QString served = env.root() + QStringLiteral("served/");
    const QString out = env.root() + QStringLiteral("out/");
    QDir().mkpath(served);
    QDir().mkpath(out);
    LocalHttpServer server(served);
    TDb db;
    if (!server.isRunning() || !db.Open(env.freshDataFile())) {
        std::fprintf(stderr, "cannot start the server or open the data file\n");
        return 1;
    }
    const QString source = served + QStringLiteral("large.bin");
    const QString curlTarget = out + QStringLiteral("curl.bin");

    // Without a size: one curl run of 1 GiB tells how much takes 5 seconds here.
    if (size == 0) {
        const qint64 probe = 1024 * MiB;
        const qint64 ms =
            WriteSource(source, probe) ? RunCurl(server.url(QStringLiteral("large.bin")), curlTarget) : -1;
        if (ms <= 0) {
            std::fprintf(stderr, "cannot measure curl\n");
            return 1;
        }
        const qint64 wanted = qint64(probe * (LeastSeconds * 1.2) / (ms / 1000.0));
        size = std::max(probe, (wanted + 256 * MiB - 1) / (256 * MiB) * (256 * MiB));
        QFile::remove(curlTarget);
    }
    if (!WriteSource(source, size)) {
        std::fprintf(stderr, "cannot write the %lld-byte source file\n", static_cast<long long>(size));
        return 1;
    }

    std::printf("size                   %lld bytes, %d runs\n", static_cast<long long>(size), runs);
    std::vector<double> ours, theirs, ratios, writesPerSecond;
    bool allIdentical = true;
    for (int run = 0; run < runs; ++run) {
        // A new address each run, so every run is a new task.
        const QString url = server.url(QStringLiteral("large.bin?run=%1").arg(run));
        const QString ourTarget = out + QStringLiteral("ours%1.bin").arg(run);
        TRun result;
        const auto measureOurs = [&] { result.oursMs = RunOurs(db, url, ourTarget, size, result.writes); };
        const auto measureCurl = [&] { result.curlMs = RunCurl(url, curlTarget); };
        if (run % 2) {
            measureCurl();
            measureOurs();
        } else {
            measureOurs();
            measureCurl();
        }
        const bool identical = Identical(ourTarget, size) && Identical(curlTarget, size);
        allIdentical = allIdentical && identical && result.oursMs > 0 && result.curlMs > 0;
        QFile::remove(ourTarget);
        QFile::remove(curlTarget);
        if (result.oursMs <= 0 || result.curlMs <= 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            continue;
        }
        const double mineRate = MegabytesPerSecond(size, result.oursMs);
        const double curlRate = MegabytesPerSecond(size, result.curlMs);
        ours.push_back(mineRate);
        theirs.push_back(curlRate);
        ratios.push_back(mineRate / curlRate);
        writesPerSecond.push_back(result.writes / (result.oursMs / 1000.0));
        std::printf("run %d (%s first)      download %lld ms %.1f MiB/s   curl %lld ms %.1f MiB/s   %s\n",
                    run + 1, run % 2 ? "curl" : "download", static_cast<long long>(result.oursMs), mineRate,
                    static_cast<long long>(result.curlMs), curlRate, identical ? "identical" : "DIFFERENT");
    }
    if (ours.empty())
        return 1;
    PrintSummary("download", Summarise(ours), "MiB/s");
    PrintSummary("curl -o", Summarise(theirs), "MiB/s");
    PrintSummary("ratio download/curl", Summarise(ratios), "");
    PrintSummary("database writes", Summarise(writesPerSecond), "per s");
    return allIdentical ? 0 : 1;
}
