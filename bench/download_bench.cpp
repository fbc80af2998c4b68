// Throughput of one large download from a loopback server, against `curl -o` of the same file
// from the same server, and the number of database writes per second of transfer.
// Usage: bench_download [size]   size in bytes, or with a K, M or G suffix (default 1G)
#include "browser/downloads/download_queue.h"
#include "browser/store/db.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace
{

qint64 ParseSize(QByteArray text)
{
    qint64 unit = 1;
    const char suffix = text.isEmpty() ? 0 : char(QChar::toUpper(text.back()));
    if (suffix == 'K' || suffix == 'M' || suffix == 'G') {
        unit = suffix == 'K' ? 1024 : suffix == 'M' ? 1024 * 1024 : 1024 * 1024 * 1024;
        text.chop(1);
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? value * unit : -1;
}

bool WriteSource(const QString &path, qint64 size)
{
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = size; left > 0; left -= block.size()) {
        const qint64 piece = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), piece) != piece)
            return false;
    }
    return true;
}

QByteArray Digest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

double MegabytesPerSecond(qint64 bytes, qint64 msecs)
{
    return msecs > 0 ? bytes / 1048576.0 / (msecs / 1000.0) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = argc > 1 ? ParseSize(QByteArray(argv[1])) : qint64(1024) * 1024 * 1024;
    if (size <= 0) {
        std::fprintf(stderr, "usage: %s [size[K|M|G]]\n", argv[0]);
        return 2;
    }

    TestEnv env;
    const QString served = env.root() + QStringLiteral("served/");
    const QString out = env.root() + QStringLiteral("out/");
    QDir().mkpath(served);
    QDir().mkpath(out);
    if (!WriteSource(served + QStringLiteral("large.bin"), size)) {
        std::fprintf(stderr, "cannot write the %lld-byte source file\n", static_cast<long long>(size));
        return 1;
    }
    LocalHttpServer server(served);
    TDb db;
    if (!server.isRunning() || !db.Open(env.freshDataFile())) {
        std::fprintf(stderr, "cannot start the server or open the data file\n");
        return 1;
    }
    const QString url = server.url(QStringLiteral("large.bin"));
    const QByteArray sourceDigest = Digest(served + QStringLiteral("large.bin"));

    // Every progress report and the end are one database write each.
    qint64 writes = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 oursMs = 0;
    {
        TDownloadQueue queue(db, nullptr);
        queue.OnProgress = [&writes](const TDownloadInfo &) { ++writes; };
        queue.OnFinish = [&](const TDownloadInfo &) {
            ++writes;
            oursMs = clock.elapsed();
            loop.quit();
        };
        clock.start();
        queue.StartTask(url, out + QStringLiteral("ours.bin"), size);
        loop.exec();
    }
    const bool oursIdentical = Digest(out + QStringLiteral("ours.bin")) == sourceDigest;
    QFile::remove(out + QStringLiteral("ours.bin"));

    // curl asks for the same range, so both are served by the same path of the server.
    QProcess curl;
    clock.restart();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-r"), QStringLiteral("0-"),
                                        QStringLiteral("-o"), out + QStringLiteral("curl.bin"), url});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    const qint64 curlMs = clock.elapsed();
    const bool curlIdentical = Digest(out + QStringLiteral("curl.bin")) == sourceDigest;

    const double ours = MegabytesPerSecond(size, oursMs);
    const double theirs = MegabytesPerSecond(size, curlMs);
    std::printf("size                 %lld bytes\n", static_cast<long long>(size));
    std::printf("download             %lld ms  %.1f MiB/s  %s\n", static_cast<long long>(oursMs), ours,
                oursIdentical ? "identical" : "DIFFERENT");
    std::printf("curl -o              %lld ms  %.1f MiB/s  %s\n", static_cast<long long>(curlMs), theirs,
                curlIdentical ? "identical" : "DIFFERENT");
    std::printf("throughput ratio     %.2f (download / curl)\n", theirs > 0 ? ours / theirs : 0.0);
    std::printf("database writes      %lld in %.2f s: %.1f per second\n", static_cast<long long>(writes),
                oursMs / 1000.0, oursMs > 0 ? writes / (oursMs / 1000.0) : 0.0);
    return oursIdentical && curlIdentical ? 0 : 1;
}
