/*
 * Tests HttpGetText and HttpDownloadToFile against a LocalHttpServer serving a temporary folder.
 * Pages are stored in GBK and must come back as the same Unicode text, including one large enough
 * to span many network reads. Other tests check the request headers, a redirect, empty text on
 * failure, and calls from several plain threads at once. They also check the size limit on a body
 * without end, and that a download replaces the target only on success and streams to disk as data
 * arrives.
 */
#include "common/http_get.h"

#include "tests/support/local_http_server.h"
#include "tests/support/off_thread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{

QString ChinesePage(int paragraphs)
{
    // Paragraphs are numbered, so a lost or repeated piece of the large page shows up in the
    // comparison.
    QString page = QStringLiteral("<html><head><title>中文页面</title></head><body>");
    for (int i = 0; i < paragraphs; ++i)
        page += QStringLiteral("<p>第%1段：浏览器下载管理，网址收藏。</p>\n").arg(i);
    return page + QStringLiteral("</body></html>");
}

} // namespace

class TestHttpGet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gbkPage_data();
    void gbkPage();
    void sendsAgentAndNoCacheHeaders();
    void followsRedirect();
    void unreachableServerGivesEmptyText();
    void worksFromSeveralThreadsAtOnce();
    void endlessTextStopsAtItsLimit();
    void downloadToFile_data();
    void downloadToFile();
    void endlessPictureStreamsToItsFile();

private:
    // False when the file cannot be opened or nothing is written.
    bool writeGbk(const QString &name, const QString &text);

    QTemporaryDir m_root;
    std::unique_ptr<LocalHttpServer> m_server;
};

bool TestHttpGet::writeGbk(const QString &name, const QString &text)
{
    QDir().mkpath(QFileInfo(m_root.filePath(name)).absolutePath());
    QFile file(m_root.filePath(name));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QTextCodec::codecForName("GBK")->fromUnicode(text)) > 0;
}

void TestHttpGet::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(writeGbk(QStringLiteral("small.html"), ChinesePage(1)));
    // Far larger than one network read, so characters straddle read boundaries.
    QVERIFY(writeGbk(QStringLiteral("large.html"), ChinesePage(4000)));
    QVERIFY(writeGbk(QStringLiteral("folder/index.html"), QStringLiteral("<p>目录首页</p>")));
    m_server = std::make_unique<LocalHttpServer>(m_root.path());
    QVERIFY(m_server->isRunning());
}

void TestHttpGet::gbkPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    // The expected value is the Unicode original, so the call must decode GBK to match.
    QTest::newRow("small") << "small.html" << ChinesePage(1);
    QTest::newRow("large") << "large.html" << ChinesePage(4000);
}

void TestHttpGet::gbkPage()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(HttpGetText(m_server->url(path)), text);
}

void TestHttpGet::sendsAgentAndNoCacheHeaders()
{
    // The "?headers" query marks this request, so it can be picked out of everything the server
    // has recorded.
    QVERIFY(!HttpGetText(m_server->url(QStringLiteral("small.html?headers"))).isEmpty());
    QJsonObject headers;
    // When several recorded requests match, the last one found sets the headers.
    for (const QJsonObject &request : m_server->requests()) {
        if (request.value(QStringLiteral("path")).toString() == QLatin1String("/small.html?headers"))
            headers = request.value(QStringLiteral("headers")).toObject();
    }
    QCOMPARE(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("QovGetIP"));
    QCOMPARE(headers.value(QStringLiteral("Cache-Control")).toString(), QStringLiteral("no-cache"));
    QCOMPARE(headers.value(QStringLiteral("Pragma")).toString(), QStringLiteral("no-cache"));
}

void TestHttpGet::followsRedirect()
{
    // The server answers a folder address without its slash with a redirect to "folder/".
    QCOMPARE(HttpGetText(m_server->url(QStringLiteral("folder"))), QStringLiteral("<p>目录首页</p>"));
}

void TestHttpGet::unreachableServerGivesEmptyText()
{
    // Port 1 on the local host refuses the connection, and a malformed address cannot be
    // requested; both must give empty text.
    QCOMPARE(HttpGetText(QStringLiteral("http://127.0.0.1:1/")), QString());
    QCOMPARE(HttpGetText(QStringLiteral("not an address")), QString());
}

void TestHttpGet::worksFromSeveralThreadsAtOnce()
{
    // Each thread writes only its own element, and all are joined before any result is read.
    std::array<QString, 6> results;
    std::vector<std::thread> threads;
    const QString url = m_server->url(QStringLiteral("large.html"));
    for (QString &result : results)
        threads.emplace_back([&result, url] { result = HttpGetText(url); });
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &result : results)
        QCOMPARE(result, ChinesePage(4000));
}

// A body without end is read only up to the limit; the call returns with what it kept.
void TestHttpGet::endlessTextStopsAtItsLimit()
{
    const QString url = m_server->url(QStringLiteral("endless"));
    // An empty optional means the call did not return within the bound; the text kept must be
    // non-empty and at most 8 MiB.
    const std::optional<QString> text = ResultWithin(20000, [url] { return HttpGetText(url); });
    QVERIFY(text.has_value());
    QVERIFY(text->size() > 0 && text->size() <= 8 * 1024 * 1024);
}

void TestHttpGet::downloadToFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("saved");
    QTest::newRow("picture") << "picture.bin" << true;
    QTest::newRow("404 keeps the old file") << "missing.bin" << false;
}

void TestHttpGet::downloadToFile()
{
    QFETCH(QString, path);
    QFETCH(bool, saved);
    // 3 MiB of patterned bytes, well beyond one read, so any lost, repeated or reordered block
    // fails the comparison.
    QByteArray picture(3 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + i / 4096);
    QFile served(m_root.filePath(QStringLiteral("picture.bin")));
    QVERIFY(served.open(QIODevice::WriteOnly) && served.write(picture) == picture.size());
    served.close();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("saved.bin"));
    QFile old(target);
    // A target with known content shows whether a failed download leaves it alone.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    QCOMPARE(HttpDownloadToFile(m_server->url(path), target), saved);
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), saved ? picture : QByteArray("old"));
    // Only the target may remain, even counting hidden files: no temporary or partial file is left
    // behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.bin"});
}

// A picture larger than any memory goes to disk as it arrives: the file grows while the server
// still sends, and the call ends when the server does.
void TestHttpGet::endlessPictureStreamsToItsFile()
{
    QTemporaryDir served;
    auto server = std::make_unique<LocalHttpServer>(served.path());
    QVERIFY(server->isRunning());
    QTemporaryDir folder;
    const QString url = server->url(QStringLiteral("endless"));
    const QString target = folder.filePath(QStringLiteral("endless.bin"));
    // The bytes in files of that folder this process has open: the file being written may
    // have no name yet.
    const auto written = [&folder] {
        qint64 bytes = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString &fd :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = descriptors.filePath(fd);
            struct stat info = {};
            // Counts only descriptors whose link target lies under the folder; stat follows the
            // link and gives the open file's current size.
            if (QFile::symLinkTarget(path).startsWith(folder.path()) && ::stat(qPrintable(path), &info) == 0)
                bytes += info.st_size;
        }
        return bytes;
    };
    // The shared_ptr keeps the result alive for the detached thread even if the test ends first.
    auto outcome = std::make_shared<std::atomic<int>>(-1); // -1 while running
    std::thread([url, target, outcome] { *outcome = HttpDownloadToFile(url, target) ? 1 : 0; }).detach();
    // More than 64 MiB on disk while the server is still sending shows that data is written as it
    // arrives.
    QTRY_VERIFY2_WITH_TIMEOUT(
        written() > 64 * 1024 * 1024,
        qPrintable(QStringLiteral("%1 bytes, outcome %2").arg(written()).arg(outcome->load())), 20000);
    // The download must still be running, because the server has not ended the body.
    QCOMPARE(outcome->load(), -1);

    server.reset(); // without a length, the end of the connection is the end of the body
    QTRY_VERIFY_WITH_TIMEOUT(*outcome >= 0, 20000);
    // A body ended by the connection closing counts as a successful download.
    QCOMPARE(outcome->load(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"endless.bin"});
    // The finished file under the target name holds what was streamed to it.
    QVERIFY(QFileInfo(target).size() > 64 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(TestHttpGet)
#include "test_http_get.moc"
