/*
 * Checks a wrapper around a network reply, fetching pages from one local HTTP server that
 * initTestCase starts once for all tests. For HTML, the expected bodies show the [if IE] block
 * unwrapped and the [if lt IE 9] block kept, while other content passes through unchanged. Tests
 * then check the headers and what happens when the manager is deleted.
 */
#include "browser/engines/ie/html_reply.h"

#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace
{
const QByteArray kDocument =
    "<p>a</p><!--[if IE]><p>ie</p><![endif]--><!--[if lt IE 9]><p>old</p><![endif]-->";
} // namespace

class TestHtmlReply : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void managerMayGoFirst();

private:
    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestHtmlReply::initTestCase()
{
    // Long enough to come in several pieces, with a block across the first boundary.
    const QByteArray padding(16384 - 10, ' ');
    // The padding leaves 10 bytes before 16384, and "<p>a</p>" takes 8 of them, so the [if IE]
    // comment starts at byte 16382 and crosses the boundary.
    QVERIFY(m_site.write(QStringLiteral("page.html"), padding + kDocument));
    // The same bytes under another name, so the server sends them as non-HTML, which must come
    // through untouched.
    QVERIFY(m_site.write(QStringLiteral("page.txt"), padding + kDocument));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

void TestHtmlReply::reads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    const QByteArray padding(16384 - 10, ' ');
    const QByteArray read = padding + "<p>a</p><p>ie</p><!--[if lt IE 9]><p>old</p><![endif]-->";
    QTest::newRow("HTML") << "page.html" << read;
    QTest::newRow("HTML in pieces") << "page.html?slow=50" << read;
    QTest::newRow("other content") << "page.txt" << padding + kDocument;
}

// What arrives through the wrapper, and its headers: the rewritten document has no length.
void TestHtmlReply::reads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QNetworkAccessManager manager;
    // The manager is the wrapper's parent, which managerMayGoFirst relies on.
    auto *reply = new TIeHtmlReply(manager.get(QNetworkRequest(QUrl(m_server->url(path)))), &manager);
    QByteArray received;
    // readyRead can fire several times, so the pieces are appended, and whatever is left after
    // finished is read at 271.
    connect(reply, &QIODevice::readyRead, reply, [&] { received += reply->readAll(); });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    received += reply->readAll();
    QCOMPARE(received, body);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const bool html = path.contains(QLatin1String(".html"));
    // Content-Length stays only when the body is not rewritten.
    QCOMPARE(reply->hasRawHeader("Content-Length"), !html);
    QCOMPARE(
        reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("text/html")),
        html);
}

// The manager deletes the replies it still holds when it goes, the wrapper among them.
void TestHtmlReply::managerMayGoFirst()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto *reply = new TIeHtmlReply(
        manager->get(QNetworkRequest(QUrl(m_server->url(QStringLiteral("page.html"))))), manager.get());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    // The spy is made after finished, so it counts only the deletion caused by the manager's
    // reset.
    QSignalSpy gone(reply, &QObject::destroyed);
    manager.reset();
    QCOMPARE(gone.count(), 1);
}

QTEST_GUILESS_MAIN(TestHtmlReply)
#include "test_html_reply.moc"
