// Download threads and the queue against a real HTTP server on 127.0.0.1 and a real data file.
#include "browser/downloads/download.h"
#include "browser/downloads/download_queue.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/messages.h"
#include "common/qrn_function.h"
#include "tests/support/file_digest.h"
#include "tests/support/local_http_server.h"
#include "tests/support/open_files.h"
#include "tests/support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Counts the plain end messages the queue forwards to its owner.
class OwnerWindow : public QObject
{
public:
    int Ends = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Type(WM_DOWNLOAD_END))
            ++Ends;
    }
};

// Takes the messages a single thread posts.
class MessageSpy : public QObject
{
public:
    std::vector<TDownloadInfo> Progress;
    std::vector<TDownloadInfo> Ends;

protected:
    void customEvent(QEvent *event) override
    {
        auto *message = static_cast<TMessageEvent<TDownloadInfo> *>(event);
        if (event->type() == QEvent::Type(WM_DOWNLOAD_PROGRESS))
            Progress.push_back(*message->payload());
        else if (event->type() == QEvent::Type(WM_DOWNLOAD_END))
            Ends.push_back(*message->payload());
    }
};

// The ETag the test server sends for a file.
QByteArray ETagOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    const qint64 nanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return '"' + QByteArray::number(nanoseconds, 16) + '-' + QByteArray::number(qint64(info.st_size), 16) +
           '"';
}

// Slow pieces are 16 KiB every 10 ms: about 1.6 MB a second.
const QString Slow = QStringLiteral("?slow=10");

} // namespace

class TestDownloadTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rangeAndFile_data();
    void rangeAndFile();
    void resumeAfterStop();
    void cutConnectionIsRetried();
    void droppedConnections_data();
    void droppedConnections();
    void serverWithoutLength();
    void addressIsSentEncoded_data();
    void addressIsSentEncoded();
    void koreanNameResumesIntoSameFile();
    void permanentErrorStops_data();
    void permanentErrorStops();
    void transientErrorIsRetried();
    void changedFileStartsAgain_data();
    void changedFileStartsAgain();
    void changedFileWithoutValidatorStartsAgain_data();
    void changedFileWithoutValidatorStartsAgain();
    void shortBodyIsNotFinished();
    void targetOfAnotherTaskIsRefused();
    void resumeBeyondFourGiB();
    void progressIsThrottled();
    void stopPostsNothing();
    void clearRecordsKeepsRunningTasks();
    void startingRunningUrlReplacesThread();
    void shutdownStopsThreadsAndResetsState();

private:
    QString Source(const QString &name, int size);
    QString Target(const QString &name) const { return m_targets.filePath(name); }
    QStringList RangesOf(const QString &path) const;
    void AddRow(const QString &url, const QString &file, qint64 position, qint64 total, quint8 state);

    TestEnv m_env;
    QTemporaryDir m_served;
    QTemporaryDir m_targets;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TDb> m_db;
    std::unique_ptr<TStoreWriter> m_writer;
    OwnerWindow m_owner;
    std::unique_ptr<TDownloadQueue> m_queue;
    std::vector<TDownloadInfo> m_progress;
    std::vector<TDownloadInfo> m_finished;
};

QString TestDownloadTransfer::Source(const QString &name, int size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(qHash(name));
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    QFile file(m_served.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != size)
        return QString();
    return file.fileName();
}

QStringList TestDownloadTransfer::RangesOf(const QString &path) const
{
    QStringList ranges;
    for (const QJsonObject &request : m_server->requests()) {
        if (request.value(QStringLiteral("path")).toString() == QLatin1Char('/') + path)
            ranges << request.value(QStringLiteral("headers"))
                          .toObject()
                          .value(QStringLiteral("Range"))
                          .toString();
    }
    return ranges;
}

void TestDownloadTransfer::AddRow(const QString &url, const QString &file, qint64 position, qint64 total,
                                  quint8 state)
{
    TDownloadInfo info{};
    info.SetUrl(url);
    info.SetFileName(file);
    info.position = position;
    info.total_size = total;
    info.finished = state;
    m_queue->AddRecord(info);
}

void TestDownloadTransfer::initTestCase()
{
    QVERIFY(m_env.isValid() && m_served.isValid() && m_targets.isValid());
    m_server = std::make_unique<LocalHttpServer>(m_served.path());
    QVERIFY(m_server->isRunning());
}

void TestDownloadTransfer::init()
{
    m_db = std::make_unique<TDb>();
    QVERIFY(m_db->Open(m_env.freshDataFile()));
    m_writer = std::make_unique<TStoreWriter>();
    m_queue = std::make_unique<TDownloadQueue>(*m_db, *m_writer, &m_owner);
    m_queue->RetryInterval = std::chrono::milliseconds(200);
    m_queue->OnProgress = [this](const TDownloadInfo &info) { m_progress.push_back(info); };
    m_queue->OnFinish = [this](const TDownloadInfo &info) { m_finished.push_back(info); };
    m_progress.clear();
    m_finished.clear();
    m_owner.Ends = 0;
}

void TestDownloadTransfer::cleanup()
{
    m_queue.reset();
    m_writer.reset();
    m_db.reset();
    QCoreApplication::sendPostedEvents(&m_owner); // a late end message belongs to this test
}

void TestDownloadTransfer::rangeAndFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("storedPosition"); // -1: no row
    QTest::addColumn<int>("heldBytes");      // -1: no file; else the file's first bytes of the source
    QTest::addColumn<bool>("validated");     // the served file's ETag is kept from before
    QTest::addColumn<QString>("range");

    // Held bytes are asked again and compared: the last one under a validator, else up to 64 KiB.
    QTest::newRow("new task") << "new.bin"
                              << "" << -1 << -1 << false << "bytes=0-";
    QTest::newRow("new task over a longer old file") << "stale.bin"
                                                     << "" << -1 << 400 * 1024 << false << "bytes=0-";
    QTest::newRow("resume at 500") << "resume.bin"
                                   << "" << 500 << 500 << true << "bytes=499-";
    QTest::newRow("stored 500, file deleted") << "deleted.bin"
                                              << "" << 500 << -1 << true << "bytes=0-";
    QTest::newRow("stored 500, file cut to 300") << "short.bin"
                                                 << "" << 500 << 300 << true << "bytes=299-";
    QTest::newRow("stored 500, file holds 700") << "ahead.bin"
                                                << "" << 500 << 700 << true << "bytes=699-";
    QTest::newRow("no validator, 500 held: all compared") << "small.bin"
                                                          << "" << 500 << 500 << false << "bytes=0-";
    QTest::newRow("no validator, 100 KiB held") << "unvalidated.bin"
                                                << "" << 102400 << 102400 << false << "bytes=36864-";
    QTest::newRow("no validator, file holds more than stored")
        << "unvalidatedahead.bin"
        << "" << 102400 << 122880 << false << "bytes=57344-";
    QTest::newRow("server sends no validator")
        << "novalidator.bin"
        << "?novalidator" << 102400 << 102400 << false << "bytes=36864-";
    QTest::newRow("server ignores the range") << "norange.bin"
                                              << "?norange" << 102400 << 102400 << false << "bytes=36864-";
}

void TestDownloadTransfer::rangeAndFile()
{
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(int, storedPosition);
    QFETCH(int, heldBytes);
    QFETCH(bool, validated);
    QFETCH(QString, range);

    const int size = 300 * 1024;
    const QString source = Source(name, size);
    QVERIFY(!source.isEmpty());
    const QString url = m_server->url(name + query);
    const QString target = Target(name);
    QFile::remove(target);
    if (heldBytes >= 0) {
        QFile in(source);
        QFile out(target);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Without a row the old file is unrelated: it must be replaced, not resumed.
        out.write(storedPosition < 0 ? QByteArray(heldBytes, 'x') : in.read(heldBytes));
    }
    if (storedPosition >= 0)
        AddRow(url, target, storedPosition, size, TDownloadInfo::Stopped);
    if (validated)
        m_queue->SetValidator(url, ETagOf(source));

    QVERIFY(m_queue->StartTask(url, target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(RangesOf(name + query), QStringList{range});
    QCOMPARE(Digest(target), Digest(source));
    QTRY_COMPARE(m_owner.Ends, 1);

    const TDownloadInfo stored = m_queue->GetTask(url);
    QCOMPARE(stored.finished, TDownloadInfo::Finished);
    QCOMPARE(stored.position, m_finished.front().position);
    QCOMPARE(stored.total_size, m_finished.front().total_size);
    QCOMPARE(stored.FileName(), target);
}

void TestDownloadTransfer::resumeAfterStop()
{
    const int size = 2 * 1024 * 1024;
    const QString source = Source(QStringLiteral("paused.bin"), size);
    const QString url = m_server->url(QStringLiteral("paused.bin") + Slow);
    const QString target = Target(QStringLiteral("paused.bin"));

    QVERIFY(m_queue->StartTask(url, target, size));
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->GetTask(url).position > 64 * 1024, 10000);
    // Progress messages pile up unread while the pause is given; they must not revive the task.
    // Events are not processed until the file holds half a mebibyte more than the store knows:
    // at the server's pace that is more than one report interval, so reports wait unread.
    const qint64 heard = m_queue->GetTask(url).position;
    while (QFileInfo(target).size() < heard + 512 * 1024)
        std::this_thread::yield();
    QVERIFY(isOpenInThisProcess(target));
    m_queue->StopTask(url);
    const TDownloadInfo paused = m_queue->GetTask(url);
    QCOMPARE(paused.finished, TDownloadInfo::Stopped);
    QVERIFY(paused.position < size);
    QTRY_VERIFY(!isOpenInThisProcess(target));
    const qint64 held = QFileInfo(target).size();
    QVERIFY(paused.position <= held);

    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_queue->GetTask(url).finished, TDownloadInfo::Stopped);
    QCOMPARE(m_queue->GetTask(url).position, paused.position);

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    const QStringList ranges = RangesOf(QStringLiteral("paused.bin") + Slow);
    QCOMPARE(ranges.size(), 2);
    // The file holds more than the last stored report: it continues from its own end.
    QCOMPARE(ranges.at(1), QStringLiteral("bytes=%1-").arg(held - 1));
    QCOMPARE(Digest(target), Digest(source));
}

void TestDownloadTransfer::cutConnectionIsRetried()
{
    const int size = 1024 * 1024;
    const int cut = 400 * 1024;
    const QString name = QStringLiteral("cut.bin");
    const QString path = name + QStringLiteral("?cut=%1").arg(cut);
    const QString source = Source(name, size);
    const QString target = Target(name);

    QVERIFY(m_queue->StartTask(m_server->url(path), target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(Digest(target), Digest(source));
    const QStringList ranges = RangesOf(path);
    QCOMPARE(ranges.size(), 2);
    QCOMPARE(ranges.at(0), QStringLiteral("bytes=0-"));
    // The retry continues from the bytes in the file (the last one fetched again), not from the
    // last stored report.
    QCOMPARE(ranges.at(1), QStringLiteral("bytes=%1-").arg(cut - 1));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(int(m_finished.size()), 1);
}

void TestDownloadTransfer::droppedConnections_data()
{
    QTest::addColumn<int>("dropAfter"); // body bytes each answer sends before the connection drops
    QTest::addColumn<bool>("finishes");
    QTest::newRow("nothing arrives: fails after ten attempts") << 0 << false;
    // Eleven attempts, each adding to the file.
    QTest::newRow("each attempt adds bytes: goes on to the end") << 100 * 1024 << true;
}

// Every retry is announced with its number in a row without progress, its reason and the bytes
// the file really holds.
void TestDownloadTransfer::droppedConnections()
{
    QFETCH(int, dropAfter);
    QFETCH(bool, finishes);
    const int size = 1024 * 1024;
    const QString name = QStringLiteral("drop%1.bin").arg(dropAfter);
    const QString path = name + QStringLiteral("?drop=%1").arg(dropAfter);
    const QString source = Source(name, size);
    const QString target = Target(name);

    QVERIFY(m_queue->StartTask(m_server->url(path), target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 30000);
    std::vector<TDownloadInfo> retries;
    std::copy_if(m_progress.begin(), m_progress.end(), std::back_inserter(retries),
                 [](const TDownloadInfo &info) { return info.finished == TDownloadInfo::Retrying; });
    const int attempts = RangesOf(path).size();
    QCOMPARE(int(retries.size()), attempts - 1);
    for (int i = 0; i < int(retries.size()); ++i) {
        QCOMPARE(retries[size_t(i)].SpeedText(),
                 QStringLiteral("重试中（第 %1 次）：连接中断").arg(finishes ? 1 : i + 1));
        // Each answer repeats the last byte held.
        QCOMPARE(retries[size_t(i)].position, qint64(finishes ? dropAfter + i * (dropAfter - 1) : 0));
    }
    const TDownloadInfo &end = m_finished.front();
    if (finishes) {
        QVERIFY(attempts > TDownload::MaxFailures);
        QCOMPARE(end.finished, TDownloadInfo::Finished);
        QCOMPARE(Digest(target), Digest(source));
    } else {
        QCOMPARE(attempts, TDownload::MaxFailures);
        QCOMPARE(end.finished, TDownloadInfo::Failed);
        QCOMPARE(end.SpeedText(), QStringLiteral("连接中断（已连续失败 10 次）"));
        QCOMPARE(end.position, qint64(0));
        QCOMPARE(int(m_queue->GetTask(m_server->url(path)).finished), int(TDownloadInfo::Failed));
    }
}

void TestDownloadTransfer::serverWithoutLength()
{
    const int size = 600 * 1024;
    const QString name = QStringLiteral("nolength.bin");
    const QString source = Source(name, size);
    const QString target = Target(name);

    // The size the engine announced is not known to be right: the body decides.
    QVERIFY(m_queue->StartTask(m_server->url(name + QStringLiteral("?nolength&norange&slow=5")), target, -1));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(Digest(target), Digest(source));
    QVERIFY(!m_progress.empty());
    const QRegularExpression speed(QStringLiteral("^\\d+(\\.\\d)?[BKM]/S$"));
    for (const TDownloadInfo &info : m_progress) {
        QCOMPARE(info.total_size, qint64(0)); // not known while the body runs
        QCOMPARE(info.finished, TDownloadInfo::Downloading);
        const QString text = info.SpeedText();
        const QString tail = QStringLiteral(" %1/%2").arg(FormatSize(info.position), FormatSize(0));
        QVERIFY2(text.endsWith(tail) && speed.match(text.chopped(tail.size())).hasMatch(), qPrintable(text));
    }
    QCOMPARE(m_finished.front().position, qint64(size));
    QCOMPARE(m_finished.front().total_size, qint64(size));
}

void TestDownloadTransfer::addressIsSentEncoded_data()
{
    QTest::addColumn<QString>("address"); // after the server's root
    QTest::addColumn<QString>("requested");
    const QString encoded = QStringLiteral("%E4%B8%AD%E6%96%87%20%E6%96%87%E4%BB%B6.txt");
    QTest::newRow("encoded, with an encoded query") << encoded + QStringLiteral("?q=a%2Bb%26c+d&x=%E4%B8%AD")
                                                    << encoded + QStringLiteral("?q=a%2Bb%26c+d&x=%E4%B8%AD");
    // Rows stored before addresses were kept encoded.
    QTest::newRow("decoded, with a query") << QStringLiteral("中文 文件.txt?q=中 文&n=1")
                                           << encoded + QStringLiteral("?q=%E4%B8%AD%20%E6%96%87&n=1");
}

void TestDownloadTransfer::addressIsSentEncoded()
{
    QFETCH(QString, address);
    QFETCH(QString, requested);
    const QString source = Source(QStringLiteral("中文 文件.txt"), 4096);
    const QString target = Target(QStringLiteral("chinese.txt"));
    QFile::remove(target);

    QVERIFY(m_queue->StartTask(m_server->url(address), target, 4096));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(Digest(target), Digest(source));
    QCOMPARE(RangesOf(requested).size(), 1);
}

void TestDownloadTransfer::koreanNameResumesIntoSameFile()
{
    const int size = 2 * 1024 * 1024;
    const QString source = Source(QStringLiteral("한국어.bin"), size);
    const QString url = m_server->url(QStringLiteral("%ED%95%9C%EA%B5%AD%EC%96%B4.bin") + Slow);
    const QString target = Target(QStringLiteral("한국어.bin"));

    QVERIFY(m_queue->StartTask(url, target, size));
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->GetTask(url).position > 64 * 1024, 10000);
    m_queue->StopTask(url);
    QTRY_VERIFY(!isOpenInThisProcess(target));
    const qint64 held = QFileInfo(target).size();

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(RangesOf(QStringLiteral("%ED%95%9C%EA%B5%AD%EC%96%B4.bin") + Slow).value(1),
             QStringLiteral("bytes=%1-").arg(held - 1));
    QCOMPARE(Digest(target), Digest(source));
    QCOMPARE(QDir(m_targets.path()).entryList({QStringLiteral("*.bin")}).filter(QStringLiteral("?")),
             QStringList());
}

void TestDownloadTransfer::permanentErrorStops_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("target"); // empty: a file in the targets folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << "?status=404"
                         << ""
                         << "服务器拒绝了请求（HTTP 404）";
    QTest::newRow("403") << "?status=403"
                         << ""
                         << "服务器拒绝了请求（HTTP 403）";
    QTest::newRow("missing folder") << ""
                                    << "/nonexistent-folder/x.bin"
                                    << "无法创建文件";
    QTest::newRow("full disk") << ""
                               << "/dev/full"
                               << "磁盘空间不足";
}

void TestDownloadTransfer::permanentErrorStops()
{
    QFETCH(QString, query);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString name =
        QStringLiteral("permanent%1.bin").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    Source(name, 64 * 1024);
    const QString url = m_server->url(name + query);
    const QString file = target.isEmpty() ? Target(name) : target;

    // The thread gives up at once: it ends after one attempt at most, with no retry announced
    // (retries come every 200 ms here).
    MessageSpy spy;
    {
        TDownload download(*m_queue, file, url);
        download.Window = &spy;
        download.RetryInterval = m_queue->RetryInterval;
        download.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(download.Ended(), 10000);
    }
    QCoreApplication::sendPostedEvents(&spy);
    QVERIFY(spy.Progress.empty());
    QCOMPARE(int(spy.Ends.size()), 1);
    QVERIFY(RangesOf(name + query).size() <= 1);

    // The queue keeps the failure and plays no finish sound.
    QVERIFY(m_queue->StartTask(url, file, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    const TDownloadInfo &failed = m_finished.front();
    QCOMPARE(failed.finished, TDownloadInfo::Failed);
    QVERIFY2(failed.SpeedText().startsWith(reason), qPrintable(failed.SpeedText()));
    QCOMPARE(m_queue->GetTask(url).finished, TDownloadInfo::Failed);
    const int requests = RangesOf(name + query).size();
    QCoreApplication::sendPostedEvents(&m_owner);
    QCOMPARE(m_owner.Ends, 0);

    // "开始" tries again.
    QVERIFY(m_queue->StartTask(url, file, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 2, 10000);
    QVERIFY(RangesOf(name + query).size() > requests || target.startsWith(QLatin1String("/")));
}

void TestDownloadTransfer::transientErrorIsRetried()
{
    const int size = 64 * 1024;
    const QString name = QStringLiteral("busy.bin");
    const QString source = Source(name, size);
    const QString path = name + QStringLiteral("?fail=2");

    QVERIFY(m_queue->StartTask(m_server->url(path), Target(name), size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(m_finished.front().finished, TDownloadInfo::Finished);
    QCOMPARE(RangesOf(path).size(), 3);
    QCOMPARE(Digest(Target(name)), Digest(source));
}

void TestDownloadTransfer::changedFileStartsAgain_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("newSize");
    QTest::newRow("server honours If-Range") << Slow << 2 * 1024 * 1024;
    // A server that ignores If-Range still names the new size in Content-Range.
    QTest::newRow("server ignores If-Range") << Slow + QStringLiteral("&ignoreifrange") << 3 * 1024 * 1024;
}

void TestDownloadTransfer::changedFileStartsAgain()
{
    QFETCH(QString, query);
    QFETCH(int, newSize);
    const QString name = QStringLiteral("changing%1.bin").arg(newSize);
    Source(name, 2 * 1024 * 1024);
    const QString url = m_server->url(name + query);
    const QString target = Target(name);

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->GetTask(url).position > 64 * 1024, 10000);
    m_queue->StopTask(url);
    QTRY_VERIFY(!isOpenInThisProcess(target));

    // A new version, dated a minute later so its date differs too.
    QFile served(m_served.filePath(name));
    const QDateTime oldDate = QFileInfo(served).lastModified();
    QByteArray changed(newSize, Qt::Uninitialized);
    QRandomGenerator(99).fillRange(reinterpret_cast<quint32 *>(changed.data()), newSize / 4);
    QVERIFY(served.open(QIODevice::WriteOnly) && served.write(changed) == newSize);
    QVERIFY(served.setFileTime(oldDate.addSecs(60), QFileDevice::FileModificationTime));
    served.close();

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 15000);
    QCOMPARE(m_finished.front().finished, TDownloadInfo::Finished);
    QCOMPARE(Digest(target), Digest(served.fileName()));
    QCOMPARE(m_queue->GetTask(url).total_size, qint64(newSize));
    QList<QJsonObject> requests = m_server->requests();
    const QString path = QLatin1Char('/') + name + query;
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [&](const QJsonObject &r) {
                                      return r.value(QStringLiteral("path")).toString() != path;
                                  }),
                   requests.end());
    QVERIFY(requests.size() >= 2);
    QVERIFY(requests.at(1).value(QStringLiteral("headers")).toObject().contains(QStringLiteral("If-Range")));
}

void TestDownloadTransfer::changedFileWithoutValidatorStartsAgain_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("cut"); // the new version is the old one cut short, else other bytes
    QTest::newRow("server sends no validator") << "?novalidator" << 2 * 1024 * 1024 << false;
    QTest::newRow("none kept from before") << "" << 2 * 1024 * 1024 << false;
    QTest::newRow("cut inside the compared bytes") << "?novalidator" << 1024 * 1024 + 1000 << true;
}

// A file held in part, whose server now has another version of the same address: without a
// validator only the bytes tell, so the end held is compared and the task starts again.
void TestDownloadTransfer::changedFileWithoutValidatorStartsAgain()
{
    QFETCH(QString, query);
    QFETCH(int, newSize);
    QFETCH(bool, cut);
    const int held = 1024 * 1024 + 4096;
    const QString name = QStringLiteral("changed%1%2.bin").arg(newSize).arg(query.size());
    const QString old = Source(QStringLiteral("old") + name, 2 * 1024 * 1024);
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QString target = Target(name);
    QFile partial(target);
    QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write(oldFile.read(held)) == held);
    partial.close();
    QByteArray changed(newSize, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(changed.data()), newSize / 4);
    if (cut && oldFile.seek(0))
        changed = oldFile.read(newSize);
    QFile served(m_served.filePath(name));
    QVERIFY(served.open(QIODevice::WriteOnly) && served.write(changed) == newSize);
    served.close();
    const QString url = m_server->url(name + query);
    AddRow(url, target, held, 0, TDownloadInfo::Stopped);

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 15000);
    QCOMPARE(m_finished.front().finished, TDownloadInfo::Finished);
    QCOMPARE(Digest(target), Digest(served.fileName()));
    QCOMPARE(m_finished.front().position, qint64(newSize));
    QCOMPARE(RangesOf(name + query),
             (QStringList{QStringLiteral("bytes=%1-").arg(held - 64 * 1024), QStringLiteral("bytes=0-")}));
}

void TestDownloadTransfer::shortBodyIsNotFinished()
{
    const int size = 1024 * 1024;
    const QString name = QStringLiteral("shortbody.bin");
    const QString source = Source(name, size);
    const QString path = name + QStringLiteral("?short=102400");

    QVERIFY(m_queue->StartTask(m_server->url(path), Target(name), size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(m_finished.front().position, qint64(size));
    QCOMPARE(Digest(Target(name)), Digest(source));
    const QStringList ranges = RangesOf(path);
    QCOMPARE(ranges,
             (QStringList{QStringLiteral("bytes=0-"), QStringLiteral("bytes=%1-").arg(size - 102400 - 1)}));
}

void TestDownloadTransfer::targetOfAnotherTaskIsRefused()
{
    const QString target = Target(QStringLiteral("shared.bin"));
    AddRow(QStringLiteral("http://127.0.0.1:1/first.bin"), target, 10, 100, TDownloadInfo::Stopped);
    QVERIFY(!m_queue->StartTask(QStringLiteral("http://127.0.0.1:1/second.bin"), target, 0));
    QVERIFY(!m_queue->TaskExists(QStringLiteral("http://127.0.0.1:1/second.bin")));
    QVERIFY(m_queue->TargetInUse(target));
    QVERIFY(!m_queue->TargetInUse(target, QStringLiteral("http://127.0.0.1:1/first.bin")));
}

// Sparse files on both sides: only the last mebibyte is real data.
void TestDownloadTransfer::resumeBeyondFourGiB()
{
    const qint64 size = qint64(5) * 1024 * 1024 * 1024;
    const qint64 tail = 1024 * 1024;
    QByteArray data(int(tail), Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(data.data()), int(tail / 4));
    QFile source(m_served.filePath(QStringLiteral("huge.bin")));
    QVERIFY(source.open(QIODevice::WriteOnly) && source.resize(size - tail) && source.seek(size - tail) &&
            source.write(data) == tail);
    source.close();
    const QString target = Target(QStringLiteral("huge.bin"));
    QFile held(target);
    QVERIFY(held.open(QIODevice::WriteOnly) && held.resize(size - tail));
    held.close();
    const QString url = m_server->url(QStringLiteral("huge.bin"));
    AddRow(url, target, size - tail - 4096, size, TDownloadInfo::Stopped);

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 20000);
    QCOMPARE(RangesOf(QStringLiteral("huge.bin")),
             QStringList{QStringLiteral("bytes=%1-").arg(size - tail - 64 * 1024)});
    QCOMPARE(m_finished.front().position, size);
    QCOMPARE(m_finished.front().total_size, size);
    QCOMPARE(QFileInfo(target).size(), size);
    QVERIFY(!m_progress.empty());
    QVERIFY2(m_progress.back().SpeedText().endsWith(QStringLiteral("/5120.0M")),
             qPrintable(m_progress.back().SpeedText()));
    QVERIFY(held.open(QIODevice::ReadOnly) && held.seek(size - tail));
    QCOMPARE(held.read(tail), data);
    QFile::remove(target);
    QFile::remove(source.fileName());
}

void TestDownloadTransfer::progressIsThrottled()
{
    const int size = 2 * 1024 * 1024;
    const QString source = Source(QStringLiteral("throttle.bin"), size);
    const QString target = Target(QStringLiteral("throttle.bin"));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_queue->StartTask(m_server->url(QStringLiteral("throttle.bin") + Slow), target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    const double seconds = clock.elapsed() / 1000.0;
    // 128 pieces arrive; a few reports a second reach the window and the store.
    QVERIFY2(m_progress.size() >= 2 && m_progress.size() <= size_t(seconds * 4) + 2,
             qPrintable(QStringLiteral("%1 reports in %2 s").arg(m_progress.size()).arg(seconds)));
    QCOMPARE(Digest(target), Digest(source));
}

void TestDownloadTransfer::stopPostsNothing()
{
    const int size = 4 * 1024 * 1024;
    const QString source = Source(QStringLiteral("stopped.bin"), size);
    const QString target = Target(QStringLiteral("stopped.bin"));
    MessageSpy spy;
    TDownload download(*m_queue, target, m_server->url(QStringLiteral("stopped.bin") + Slow));
    download.Window = &spy;
    download.Resume();
    QTRY_VERIFY_WITH_TIMEOUT(!spy.Progress.empty(), 10000);

    download.StopDownload();
    // The transfer would take seconds more; a stop ends it at once.
    QTRY_VERIFY_WITH_TIMEOUT(download.Ended(), 1500);
    QCoreApplication::sendPostedEvents(&spy);
    QVERIFY(spy.Ends.empty());
    QVERIFY(QFileInfo(target).size() < size);
}

void TestDownloadTransfer::clearRecordsKeepsRunningTasks()
{
    const QString running = m_server->url(QStringLiteral("running.bin") + Slow);
    Source(QStringLiteral("running.bin"), 2 * 1024 * 1024);
    AddRow(QStringLiteral("http://127.0.0.1:1/done.zip"), Target(QStringLiteral("done.zip")), 10, 10,
           TDownloadInfo::Finished);
    AddRow(QStringLiteral("http://127.0.0.1:1/paused.zip"), Target(QStringLiteral("paused.zip")), 5, 10,
           TDownloadInfo::Stopped);
    QVERIFY(m_queue->StartTask(running, Target(QStringLiteral("running.bin")), 0));

    m_queue->ClearRecords();
    const std::vector<TDownloadInfo> left = m_queue->GetTasks();
    QCOMPARE(int(left.size()), 1);
    QCOMPARE(left.front().Url(), running);
    QCOMPARE(left.front().finished, TDownloadInfo::Downloading);
}

void TestDownloadTransfer::startingRunningUrlReplacesThread()
{
    const int size = 2 * 1024 * 1024;
    const QString name = QStringLiteral("twice.bin");
    const QString source = Source(name, size);
    const QString url = m_server->url(name + Slow);
    const QString target = Target(name);

    QVERIFY(m_queue->StartTask(url, target, size));
    QTRY_VERIFY_WITH_TIMEOUT(!m_progress.empty(), 10000);
    QVERIFY(m_queue->StartTask(url, target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(RangesOf(name + Slow).size(), 2);
    // A first thread that had gone on would still hold the file for the rest of its transfer.
    QTRY_VERIFY(!isOpenInThisProcess(target));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(int(m_finished.size()), 1);
    QCOMPARE(m_owner.Ends, 1);
    QCOMPARE(Digest(target), Digest(source));
    QCOMPARE(int(m_queue->GetTasks().size()), 1);
}

void TestDownloadTransfer::shutdownStopsThreadsAndResetsState()
{
    const QStringList names{QStringLiteral("a.bin"), QStringLiteral("b.bin")};
    for (const QString &name : names) {
        Source(name, 4 * 1024 * 1024);
        QVERIFY(m_queue->StartTask(m_server->url(name + Slow), Target(name), 0));
    }
    AddRow(QStringLiteral("http://127.0.0.1:1/done.zip"), Target(QStringLiteral("done.zip")), 10, 10,
           TDownloadInfo::Finished);
    QTRY_VERIFY_WITH_TIMEOUT(m_progress.size() >= 2, 10000);
    for (const QString &name : names)
        QVERIFY(isOpenInThisProcess(Target(name)));

    QElapsedTimer clock;
    clock.start();
    m_queue.reset();
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    for (const QString &name : names)
        QVERIFY(!isOpenInThisProcess(Target(name))); // nobody writes any more

    TDownloadQueue reopened(*m_db, *m_writer, nullptr);
    const std::vector<TDownloadInfo> tasks = reopened.GetTasks();
    QCOMPARE(int(tasks.size()), 3);
    QCOMPARE(tasks.at(0).finished, TDownloadInfo::Stopped);
    QCOMPARE(tasks.at(1).finished, TDownloadInfo::Stopped);
    QCOMPARE(tasks.at(2).finished, TDownloadInfo::Finished);
}

QTEST_GUILESS_MAIN(TestDownloadTransfer)
#include "test_download_transfer.moc"
