#include "browser/engines/cookie_jar.h"
#include "browser/engines/engine_data.h"
#include "browser/engines/pending_credentials.h"
#include "browser/engines/profile_slot.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace
{
// Where the slots of a test's processes keep their locks and engine data.
struct TSlotFolders {
    QTemporaryDir Root;
    QString Data = Root.filePath(QStringLiteral("data/"));
    QString Program = Root.filePath(QStringLiteral("program/"));

    // The slot a process starting now would take.
    std::unique_ptr<TProfileSlot> Take() const { return std::make_unique<TProfileSlot>(Data, Program); }
};

bool WriteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

const QUrl kSite(QStringLiteral("http://127.0.0.1:8080/"));

// A sign-in cookie kept for a month: the kind a jar writes to its file.
QNetworkCookie KeptLogin()
{
    QNetworkCookie login(QByteArrayLiteral("login"), QByteArrayLiteral("yes"));
    login.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    return login;
}
} // namespace

// What the engines keep for a sign-in: typed credentials, cookies, and the storage slot of
// each running process.
class TestEngineStorage : public QObject
{
    Q_OBJECT
private slots:
    void credentialsAnswerOnlyTheirTarget_data();
    void credentialsAnswerOnlyTheirTarget();
    void cookiesWithExpiryOutliveTheJar();
    void clearingCookiesEmptiesTheFile();
    void concurrentProcessesGetSlotsOfTheirOwn();
    void clearingFreeSlotsSparesRunningOnes();
    void cookieFileMovesIntoTheEngineFolder();
};

void TestEngineStorage::credentialsAnswerOnlyTheirTarget_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("realm");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the server that asked") << "http://127.0.0.1:8080/secret"
                                           << "Lumetta test" << true;
    QTest::newRow("another port") << "http://127.0.0.1:8081/secret"
                                  << "Lumetta test" << false;
    QTest::newRow("another host") << "http://localhost:8080/secret"
                                  << "Lumetta test" << false;
    QTest::newRow("another realm") << "http://127.0.0.1:8080/admin"
                                   << "Admin" << false;
}

void TestEngineStorage::credentialsAnswerOnlyTheirTarget()
{
    QFETCH(QString, url);
    QFETCH(QString, realm);
    QFETCH(bool, answered);
    TPendingCredentials pending;
    pending.Offer(
        AuthTargetOf(QUrl(QStringLiteral("http://127.0.0.1:8080/")), QStringLiteral("Lumetta test")),
        QStringLiteral("lumetta"), QStringLiteral("s3cret"));
    QAuthenticator authenticator;
    QCOMPARE(pending.Answer(AuthTargetOf(QUrl(url), realm), &authenticator), answered);
    QCOMPARE(authenticator.user(), answered ? QStringLiteral("lumetta") : QString());
    QCOMPARE(authenticator.password(), answered ? QStringLiteral("s3cret") : QString());
    // Used once: nothing answers a second request.
    QCOMPARE(pending.IsEmpty(), answered);
    QAuthenticator again;
    if (answered)
        QVERIFY(!pending.Answer(AuthTargetOf(QUrl(url), realm), &again));
}

void TestEngineStorage::cookiesWithExpiryOutliveTheJar()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user/ie_cookies.txt"));
    const QNetworkCookie kept = KeptLogin();
    QNetworkCookie expired(QByteArrayLiteral("old"), QByteArrayLiteral("1"));
    expired.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(2));
    const QNetworkCookie session(QByteArrayLiteral("session"), QByteArrayLiteral("1"));
    {
        TCookieJar jar(file, nullptr);
        QVERIFY(jar.setCookiesFromUrl({kept, expired, session}, kSite));
        QCOMPARE(jar.cookiesForUrl(kSite).size(), 3);
    }
    QVERIFY(QFile::exists(file));
    QCOMPARE(QFile::permissions(file) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTimeUtc() > expired.expirationDate(), 10000);
    TCookieJar reopened(file, nullptr);
    const QList<QNetworkCookie> cookies = reopened.cookiesForUrl(kSite);
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies[0].name(), QByteArrayLiteral("login"));
    QCOMPARE(cookies[0].value(), kept.value());
}

void TestEngineStorage::concurrentProcessesGetSlotsOfTheirOwn()
{
    const TSlotFolders folders;
    auto first = folders.Take();
    const auto second = folders.Take();
    QCOMPARE(first->Number(), 1);
    QCOMPARE(first->Suffix(), QString());
    QCOMPARE(first->ChromiumFolder(), folders.Program + QStringLiteral("cache/"));
    QCOMPARE(first->IeFolder(), folders.Data + QStringLiteral("ie/"));
    QCOMPARE(first->IeCookieFile(), folders.Data + QStringLiteral("ie/ie_cookies.txt"));
    QCOMPARE(second->Number(), 2);
    QCOMPARE(second->Suffix(), QStringLiteral("-2"));
    QCOMPARE(second->ChromiumFolder(), folders.Program + QStringLiteral("cache-2/"));
    QCOMPARE(second->IeCookieFile(), folders.Data + QStringLiteral("ie-2/ie_cookies.txt"));
    // A slot given up is the next one taken.
    first.reset();
    QCOMPARE(folders.Take()->Number(), 1);
}

// Clearing cookies reaches the storage of slots whose process has ended, never that of a
// process still running (its engines have the files open), nor this process's own (its engines
// clear that themselves).
void TestEngineStorage::clearingFreeSlotsSparesRunningOnes()
{
    const TSlotFolders folders;
    auto ended = folders.Take();
    const auto running = folders.Take();
    const auto own = folders.Take();
    QCOMPARE(own->Number(), 3);
    const auto keep = [](const TProfileSlot &slot) {
        return QDir().mkpath(slot.ChromiumFolder() + QStringLiteral("Local Storage")) &&
               WriteFile(slot.ChromiumFolder() + QStringLiteral("Cookies")) &&
               WriteFile(slot.ChromiumFolder() + QStringLiteral("Local Storage/site")) &&
               QDir().mkpath(slot.IeFolder()) && WriteFile(slot.IeCookieFile());
    };
    const auto kept = [](const QString &chromium, const QString &ieCookies) {
        return QFileInfo::exists(chromium + QStringLiteral("Cookies")) &&
               QFileInfo::exists(chromium + QStringLiteral("Local Storage/site")) &&
               QFileInfo::exists(ieCookies);
    };
    QVERIFY(keep(*ended) && keep(*running) && keep(*own));
    const QString endedChromium = ended->ChromiumFolder();
    const QString endedCookies = ended->IeCookieFile();
    ended.reset();

    own->ClearFreeSlots();
    QVERIFY(!QFileInfo::exists(endedChromium));
    QVERIFY(!QFileInfo::exists(endedCookies));
    QVERIFY(kept(running->ChromiumFolder(), running->IeCookieFile()));
    QVERIFY(kept(own->ChromiumFolder(), own->IeCookieFile()));
    // The cleared slot was held only while it was cleared.
    QCOMPARE(folders.Take()->Number(), 1);
}

// Clearing the traces empties the kept cookies for good (what the engine's process does when
// told to), and the jar goes on keeping new ones.
void TestEngineStorage::clearingCookiesEmptiesTheFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ie_cookies.txt"));
    {
        TCookieJar jar(file, nullptr);
        QVERIFY(jar.setCookiesFromUrl({KeptLogin()}, kSite));
        QVERIFY(jar.Save());
        QVERIFY(!TCookieJar(file, nullptr).cookiesForUrl(kSite).isEmpty());
        QVERIFY(jar.Clear());
        QVERIFY(jar.cookiesForUrl(kSite).isEmpty());
        QVERIFY(jar.setCookiesFromUrl({KeptLogin()}, kSite));
        QVERIFY(jar.Clear());
    }
    QVERIFY(TCookieJar(file, nullptr).cookiesForUrl(kSite).isEmpty());
}

// The cookie file of an earlier version, beside the data file, is the engine's again in its own
// folder; another slot's file stays for that slot.
void TestEngineStorage::cookieFileMovesIntoTheEngineFolder()
{
    const TSlotFolders folders;
    QVERIFY(QDir().mkpath(folders.Data));
    QVERIFY(WriteFile(folders.Data + QStringLiteral("ie_cookies.txt")));
    QVERIFY(WriteFile(folders.Data + QStringLiteral("ie_cookies-2.txt")));
    const auto slot = folders.Take();
    QVERIFY(QFileInfo::exists(slot->IeCookieFile()));
    QVERIFY(!QFileInfo::exists(folders.Data + QStringLiteral("ie_cookies.txt")));
    QVERIFY(QFileInfo::exists(folders.Data + QStringLiteral("ie_cookies-2.txt")));
}

QTEST_GUILESS_MAIN(TestEngineStorage)
#include "test_engine_storage.moc"
