// Download threads and the queue against a real HTTP server on 127.0.0.1 and a real data file.
#include "browser/downloads/download.h"
#include "browser/downloads/download_queue.h"
#include "common/messages.h"
#include "browser/store/db.h"
#include "common/qrn_function.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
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

QByteArray Digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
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
    void serverWithoutLength();
    void chineseLastSegmentIsEncoded();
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
    m_queue = std::make_unique<TDownloadQueue>(*m_db, &m_owner);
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
    m_db.reset();
}

void TestDownloadTransfer::rangeAndFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("storedPosition"); // -1: no row
    QTest::addColumn<int>("heldBytes");      // -1: no file; else the file's first bytes of the source
    QTest::addColumn<QString>("range");

    QTest::newRow("new task") << "new.bin"
                              << "" << -1 << -1 << "bytes=0-";
    QTest::newRow("new task over a longer old file") << "stale.bin"
                                                     << "" << -1 << 400 * 1024 << "bytes=0-";
    QTest::newRow("resume at 500") << "resume.bin"
                                   << "" << 500 << 500 << "bytes=499-";
    QTest::newRow("stored 500, file deleted") << "deleted.bin"
                                              << "" << 500 << -1 << "bytes=0-";
    QTest::newRow("stored 500, file cut to 300") << "short.bin"
                                                 << "" << 500 << 300 << "bytes=300-";
    QTest::newRow("server ignores the range") << "norange.bin"
                                              << "?norange" << 500 << 500 << "bytes=499-";
}

void TestDownloadTransfer::rangeAndFile()
{
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(int, storedPosition);
    QFETCH(int, heldBytes);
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
    QThread::msleep(600);
    m_queue->StopTask(url);
    const TDownloadInfo paused = m_queue->GetTask(url);
    QCOMPARE(paused.finished, TDownloadInfo::Stopped);
    QVERIFY(paused.position < size);

    QTest::qWait(300);
    QCOMPARE(m_queue->GetTask(url).finished, TDownloadInfo::Stopped);
    QCOMPARE(m_queue->GetTask(url).position, paused.position);

    QVERIFY(m_queue->StartTask(url, target, 0));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    const QStringList ranges = RangesOf(QStringLiteral("paused.bin") + Slow);
    QCOMPARE(ranges.size(), 2);
    QCOMPARE(ranges.at(1), QStringLiteral("bytes=%1-").arg(paused.position - 1));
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
    // The retry continues from the stored position, not from the start.
    const qint64 resumedAt = ranges.at(1).mid(6).chopped(1).toLongLong();
    QVERIFY2(resumedAt > 0 && resumedAt < cut, qPrintable(ranges.at(1)));
    QTest::qWait(300);
    QCOMPARE(int(m_finished.size()), 1);
}

void TestDownloadTransfer::serverWithoutLength()
{
    const int size = 600 * 1024;
    const QString name = QStringLiteral("nolength.bin");
    const QString source = Source(name, size);
    const QString target = Target(name);

    QVERIFY(m_queue->StartTask(m_server->url(name + QStringLiteral("?nolength&slow=5")), target, size));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(Digest(target), Digest(source));
    QVERIFY(!m_progress.empty());
    const QRegularExpression speed(QStringLiteral("^\\d+(\\.\\d)?[BKM]/S$"));
    for (const TDownloadInfo &info : m_progress) {
        QCOMPARE(info.total_size, qint64(0)); // no length: the total is the start position
        QCOMPARE(info.finished, TDownloadInfo::Downloading);
        const QString text = info.SpeedText();
        const QString tail = QStringLiteral(" %1/%2").arg(FormatSize(qint32(info.position)), FormatSize(0));
        QVERIFY2(text.endsWith(tail) && speed.match(text.chopped(tail.size())).hasMatch(), qPrintable(text));
    }
    QCOMPARE(m_finished.front().position, qint64(size));
}

void TestDownloadTransfer::chineseLastSegmentIsEncoded()
{
    // The server decodes %xx but keeps "+", so the space arrives as "+".
    const QString source = Source(QStringLiteral("中文+文件.txt"), 4096);
    const QString target = Target(QStringLiteral("chinese.txt"));

    QVERIFY(m_queue->StartTask(m_server->url(QStringLiteral("中文 文件.txt")), target, 4096));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_finished.size()), 1, 10000);
    QCOMPARE(Digest(target), Digest(source));
    QCOMPARE(RangesOf(QStringLiteral("%e4%b8%ad%e6%96%87+%e6%96%87%e4%bb%b6.txt")).size(), 1);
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
    QTest::qWait(500);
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
    // Had the first thread gone on, it would end too, within the time of a whole transfer.
    QTest::qWait(1500);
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

    QElapsedTimer clock;
    clock.start();
    m_queue.reset();
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    const qint64 sizeAfter = QFileInfo(Target(names.front())).size();

    TDownloadQueue reopened(*m_db, nullptr);
    const std::vector<TDownloadInfo> tasks = reopened.GetTasks();
    QCOMPARE(int(tasks.size()), 3);
    QCOMPARE(tasks.at(0).finished, TDownloadInfo::Stopped);
    QCOMPARE(tasks.at(1).finished, TDownloadInfo::Stopped);
    QCOMPARE(tasks.at(2).finished, TDownloadInfo::Finished);
    QTest::qWait(300);
    QCOMPARE(QFileInfo(Target(names.front())).size(), sizeAfter); // nobody writes any more
}

QTEST_GUILESS_MAIN(TestDownloadTransfer)
#include "test_download_transfer.moc"
