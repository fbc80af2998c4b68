// A download survives a crash: a process killed while it downloads leaves a row that the next
// run resumes from, with the bytes it really holds. The stored state is written behind the
// transfer, so the killed process is this test program, started again as a child that
// downloads until it is killed.
#include "browser/downloads/download_queue.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/qrn_const.h"
#include "tests/support/file_digest.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace
{

const char *const ChildSwitch = "--download-until-killed";

// The child: downloads argv[3] into argv[4], keeping its tasks in the data file argv[2].
int RunDownloadChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    TDb db;
    if (!db.Open(args.value(2)))
        return 2;
    TStoreWriter writer;
    TDownloadQueue queue(db, writer, nullptr);
    if (!queue.StartTask(args.value(3), args.value(4), 0))
        return 3;
    return app.exec();
}

qint64 StoredPosition(TDb &db, const QString &url)
{
    const auto table = db.Query(QStringLiteral("SELECT position FROM sb_download WHERE url = ?"), {url});
    return table && table->Count() > 0 ? table->FieldAsInteger(0) : -1;
}

} // namespace

class TestDownloadCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedDownloadResumesFromWhatTheFileHolds();
};

void TestDownloadCrash::killedDownloadResumesFromWhatTheFileHolds()
{
    TestEnv env;
    QTemporaryDir served;
    QTemporaryDir targets;
    QVERIFY(env.isValid() && served.isValid() && targets.isValid());
    const int size = 8 * 1024 * 1024;
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    QFile source(served.filePath(QStringLiteral("big.bin")));
    QVERIFY(source.open(QIODevice::WriteOnly) && source.write(data) == size);
    source.close();
    LocalHttpServer server(served.path());
    QVERIFY(server.isRunning());
    // 16 KiB every 10 ms: the child is still downloading when it is killed.
    const QString url = server.url(QStringLiteral("big.bin?slow=10"));
    const QString target = targets.filePath(QStringLiteral("big.bin"));
    const QString dataFile = env.freshDataFile();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(ChildSwitch), dataFile, url, target});
    QVERIFY(child.waitForStarted());
    TDb db;
    QVERIFY(db.Open(dataFile));
    QTRY_VERIFY_WITH_TIMEOUT(StoredPosition(db, url) > 256 * 1024, 30000);
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The row never claims more than the file holds, and the version it was fetched from is kept.
    const auto row =
        db.Query(QStringLiteral("SELECT position, finished FROM sb_download WHERE url = ?"), {url});
    QVERIFY(row && row->Count() == 1);
    QCOMPARE(row->FieldAsInteger(QStringLiteral("finished")), qint64(TDownloadInfo::Downloading));
    const qint64 held = QFileInfo(target).size();
    QVERIFY2(row->FieldAsInteger(QStringLiteral("position")) <= held,
             qPrintable(QStringLiteral("%1 stored, %2 held").arg(row->FieldAsInteger(0)).arg(held)));
    QVERIFY(held < size);
    const auto check = db.Query(QStringLiteral("SELECT validator FROM sb_download_check WHERE url = ?"), {url});
    QVERIFY(check && !check->FieldAsString(0).isEmpty());

    // The next run goes on from the file's end, under the stored version, to the same bytes.
    TStoreWriter writer;
    TDownloadQueue queue(db, writer, nullptr);
    quint8 outcome = TDownloadInfo::Downloading;
    queue.OnFinish = [&outcome](const TDownloadInfo &info) { outcome = info.finished; };
    QVERIFY(queue.StartTask(url, target, 0));
    QTRY_VERIFY_WITH_TIMEOUT(outcome != TDownloadInfo::Downloading, 60000);
    QCOMPARE(outcome, TDownloadInfo::Finished);
    QCOMPARE(Digest(target), Digest(source.fileName()));
    const QJsonObject resumed = server.requests().constLast();
    const QJsonObject headers = resumed.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("Range")).toString(), QStringLiteral("bytes=%1-").arg(held - 1));
    QCOMPARE(headers.value(QStringLiteral("If-Range")).toString(), check->FieldAsString(0));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], ChildSwitch) == 0)
        return RunDownloadChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDownloadCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_download_crash.moc"
