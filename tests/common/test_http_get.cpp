#include "common/http_get.h"

#include "tests/support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <array>
#include <thread>

namespace
{

QString ChinesePage(int paragraphs)
{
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

private:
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
    QVERIFY(!HttpGetText(m_server->url(QStringLiteral("small.html?headers"))).isEmpty());
    QJsonObject headers;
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
    QCOMPARE(HttpGetText(QStringLiteral("http://127.0.0.1:1/")), QString());
    QCOMPARE(HttpGetText(QStringLiteral("not an address")), QString());
}

void TestHttpGet::worksFromSeveralThreadsAtOnce()
{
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

QTEST_GUILESS_MAIN(TestHttpGet)
#include "test_http_get.moc"
