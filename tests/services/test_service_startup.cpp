// The start-up service sequence against the service of our own and fixed faulty replies.
#include "browser/services/base_api.h"
#include "browser/services/domain_auth.h"
#include "browser/services/service_startup.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "tests/services/service_fixture.h"
#include "tests/support/test_env.h"

#include <QJsonArray>
#include <QTest>

#include <thread>

namespace
{
// Stands in for the main window: keeps what arrives, in order.
class RecordingWindow : public QObject
{
public:
    // Type of each custom event the worker posts, in arrival order; events are delivered while the
    // test thread processes events, and at the latest by sendPostedEvents in finish.
    QList<int> messages;
    // Payloads of WM_SERVICE_CONFIG events only, as JSON text that the tests parse with
    // QJsonDocument.
    QStringList configs;
    // Filled by the OnFields callback on the worker thread, not through an event, so it is read
    // only after finish has joined the worker.
    QList<TServiceFields> fields;

protected:
    void customEvent(QEvent *event) override
    {
        // The type is recorded before the payload check, so configuration and other messages alike
        // appear in messages.
        messages.append(int(event->type()));
        // Only a WM_SERVICE_CONFIG event is cast to TMessageEvent<QString>; other types carry no
        // payload that is read here.
        if (event->type() == QEvent::Type(WM_SERVICE_CONFIG))
            configs.append(*static_cast<TMessageEvent<QString> *>(event)->payload());
    }
};

// One run of the sequence on a worker thread, as the main window starts it.
struct Sequence {
    RecordingWindow window;
    TDomainAuth domainAuth;
    // Held by reference by TServiceStartup; closingEndsTheWorker sets it to make Run return.
    std::atomic<bool> closing{false};
    // True by default so the sequence does not wait; offlineFallback and the "waiting for
    // start-up" row set it to false before start.
    std::atomic<bool> initDone{true};
    // Written with atomic_store on the worker and read with atomic_load on the test thread,
    // because a plain shared_ptr may not be assigned and read concurrently.
    std::shared_ptr<TToken> lastToken;
    // Counts OnToken calls; offlineFallback expects 3, one per sign-in attempt.
    std::atomic<int> tokens{0};
    // Set only after Run returns; finish polls it.
    std::atomic<bool> ended{false};
    std::thread worker;

    // Only BaseUrl is overridden; the rest comes from the program's settings as read here.
    void start(const QString &url, int pauseMs = 20)
    {
        TServiceSettings settings = ReadServiceSettings();
        settings.BaseUrl = url;
        worker = std::thread([this, settings, pauseMs] {
            // Constructed on the worker thread, so it lives and ends there; it refers to closing,
            // initDone, domainAuth and window, which outlive it because finish joins the thread.
            TServiceStartup startup(settings, closing, initDone, domainAuth, &window);
            // A short 20 ms pause keeps three-attempt runs quick; closingEndsTheWorker passes 1000
            // so the worker is still pausing when the window closes.
            startup.PauseMs = pauseMs;
            startup.InitDonePollMs = 20;
            // Called once per sign-in attempt, including attempts that give a token without an
            // access token.
            startup.OnToken = [this](std::shared_ptr<TToken> token) {
                std::atomic_store(&lastToken, token);
                ++tokens;
            };
            startup.OnFields = [this](const TServiceFields &f) { window.fields.append(f); };
            startup.Run();
            ended = true;
        });
    }
    // Waits while processing events, then joins whether or not ended was seen, so a false result
    // means the timeout elapsed. Posted events are flushed after the join, so every event the
    // worker posted has reached window before the test reads it.
    bool finish(int timeoutMs = 20000)
    {
        const bool done = QTest::qWaitFor([this] { return ended.load(); }, timeoutMs);
        worker.join();
        QCoreApplication::sendPostedEvents(&window);
        return done;
    }
};

// Successful token and domain replies with an empty result, so that in each test only the
// GetConfig reply differs.
QJsonObject configReplies(const QJsonObject &getConfig)
{
    return {
        {QStringLiteral("Oauth2/access_token"), CannedService::reply("{\"access_token\":\"t\"}")},
        {QStringLiteral("GeneralApi/GetDomain"), CannedService::reply("{\"code\":\"00000\",\"result\":{}}")},
        {QStringLiteral("GeneralApi/GetConfig"), getConfig}};
}
} // namespace

class TestServiceStartup : public QObject
{
    Q_OBJECT

    TestEnv m_env;

private slots:
    // Token, lists, configuration, then 2027 and 2037 (before start-up is complete nothing
    // comes: closingEndsTheWorker, "waiting for start-up").
    void fullSequence()
    {
        LumettaService service;
        QVERIFY(service.isRunning());
        Sequence run;
        run.start(service.url());
        QVERIFY(run.finish());
        // One request each for token, domain and configuration: nothing was retried.
        QCOMPARE(service.requests().size(), 3);

        // The favorites rebuild comes before the configuration, and nothing else is posted.
        QCOMPARE(run.window.messages, QList<int>({WM_REBUILD_FAVORITES, WM_SERVICE_CONFIG}));
        QCOMPARE(run.window.fields.size(), 1);
        const TServiceFields &fields = run.window.fields.first();
        QCOMPARE(fields.ServiceHomeUrl, QStringLiteral("https://hao.360.com/"));
        QCOMPARE(fields.GameUrl, QStringLiteral("https://www.4399.com/"));
        QCOMPARE(fields.FixedFavorites.toArray().size(), 2);
        QCOMPARE(fields.KernelDomains.toArray().first()["domain"].toString(),
                 QStringLiteral("oa.intranet.example"));
        const QJsonObject config = QJsonDocument::fromJson(run.window.configs.first().toUtf8()).object();
        QCOMPARE(config["4"].toString(), QStringLiteral("里约奥运会"));
        QString name;
        // The safe list from the service reached domainAuth: this page address looks up as Safe
        // and fills name.
        QCOMPARE(run.domainAuth.Lookup(QStringLiteral("https://news.baidu.com/x"), &name),
                 int(TDomainAuth::Safe));
        QCOMPARE(name, QStringLiteral("百度"));
        // The token handed to OnToken carries the access token from the token reply.
        QVERIFY(!std::atomic_load(&run.lastToken)->AccessToken.isEmpty());
    }

    void emptyHomePageIsTheStartPage()
    {
        // The service data gets an empty home_page; the fields then carry StartPageAddress
        // instead.
        LumettaService service([](QJsonObject &data) { data["home_page"] = QString(); });
        Sequence run;
        run.start(service.url());
        QVERIFY(run.finish());
        QCOMPARE(run.window.fields.first().ServiceHomeUrl, QString::fromLatin1(StartPageAddress));
    }

    void offlineFallback_data()
    {
        QTest::addColumn<bool>("reachable");
        // The service answers the token route with an error object that has no access_token.
        QTest::newRow("token without access_token") << true;
        // Port 1 on the loopback, where no listener is expected, so each request fails to connect.
        QTest::newRow("service unreachable") << false;
    }

    // Three failed sign-ins give exactly one 2037 with the built-in configuration, no 2027.
    void offlineFallback()
    {
        QFETCH(bool, reachable);
        CannedService service(
            {{QStringLiteral("Oauth2/access_token"), CannedService::reply("{\"error\":\"x\"}")}});
        Sequence run;
        // If the fallback path waited for start-up, finish would time out instead.
        run.initDone = false; // not awaited on this path
        run.start(reachable ? service.url() : QStringLiteral("http://127.0.0.1:1/"));
        QVERIFY(run.finish());
        if (reachable) {
            // Only the three token requests reach the service; no domain or configuration request
            // follows a failed sign-in.
            QCOMPARE(service.requests().size(), 3);
            QCOMPARE(run.tokens.load(), 3);
            QVERIFY(std::atomic_load(&run.lastToken)->AccessToken.isEmpty());
        }
        // Only the built-in configuration is posted; the favorites rebuild is not.
        QCOMPARE(run.window.messages, QList<int>({WM_SERVICE_CONFIG}));
        const QJsonObject config = QJsonDocument::fromJson(run.window.configs.first().toUtf8()).object();
        // Key "2" holds a JSON object encoded as a string inside the configuration.
        QCOMPARE(QJsonDocument::fromJson(config["2"].toString().toUtf8()).object()["name"].toString(),
                 QStringLiteral("今日特卖"));
        QCOMPARE(config["4"].toString(), QStringLiteral("里约奥运会"));
        QVERIFY(!config["6"].toString().isEmpty());
        const TServiceFields &fields = run.window.fields.first();
        QCOMPARE(fields.GameUrl, QStringLiteral("about:blank"));
        QCOMPARE(fields.ServiceHomeUrl, QString::fromLatin1(StartPageAddress));
        // The built-in fields carry no fixed favorites and no kernel domains.
        QVERIFY(fields.FixedFavorites.toObject().isEmpty() && fields.KernelDomains.toArray().isEmpty());
    }

    void getConfigFailingPostsNothing()
    {
        // GetConfig replies with a non-success code each time.
        CannedService service(configReplies(CannedService::reply("{\"code\":\"1\"}")));
        Sequence run;
        run.start(service.url());
        QVERIFY(run.finish());
        int getConfigCalls = 0;
        for (const QJsonObject &request : service.requests())
            getConfigCalls += request["route"].toString() == QLatin1String("GeneralApi/GetConfig");
        QCOMPARE(getConfigCalls, 3);
        // A failing configuration posts nothing at all, not even the offline configuration used
        // when sign-in fails.
        QVERIFY(run.window.messages.isEmpty());
        QVERIFY(run.window.fields.isEmpty());
    }

    // A repeated safe key ends the list there; the configuration still follows.
    void duplicateSafeKeyStillConfigures()
    {
        // Both entries end up under the key example.com, as the lookup below shows; the first
        // entry's name, A, is the one kept.
        LumettaService service([](QJsonObject &data) {
            data["safe"] = QJsonArray{QJsonObject{{"domain", "a.example.com"}, {"name", "A"}},
                                      QJsonObject{{"domain", "www.example.com"}, {"name", "B"}}};
        });
        Sequence run;
        run.start(service.url());
        QVERIFY(run.finish());
        // Both messages are still posted despite the repeated key.
        QCOMPARE(run.window.messages.size(), 2);
        QString name;
        QCOMPARE(run.domainAuth.Lookup(QStringLiteral("example.com"), &name), int(TDomainAuth::Safe));
        QCOMPARE(name, QStringLiteral("A"));
    }

    // Closing the window ends the worker promptly: between retries, in a hung request, and
    // while it waits for start-up; nothing more is posted. Left alone, each would go on: to the
    // offline configuration after the last retry, forever in the request, forever waiting; and a
    // worker that did not wait for start-up would have posted the configuration already.
    void closingEndsTheWorker_data()
    {
        QTest::addColumn<QJsonObject>("replies");
        QTest::addColumn<bool>("initDone");
        // The worker is expected to be inside the step its row names once this many requests have
        // been seen.
        QTest::addColumn<int>("asked"); // requests the service has seen when the window closes
        // With no canned routes, sign-in keeps failing; after two attempts the worker is in its
        // 1000 ms pause before the third.
        QTest::newRow("between sign-in retries") << QJsonObject() << true << 2;
        QTest::newRow("in a hung request")
            << QJsonObject{{QStringLiteral("Oauth2/access_token"), CannedService::hang()}} << true << 1;
        QTest::newRow("waiting for start-up")
            << configReplies(CannedService::reply("{\"code\":\"00000\",\"result\":{}}")) << false << 3;
    }

    void closingEndsTheWorker()
    {
        QFETCH(QJsonObject, replies);
        QFETCH(bool, initDone);
        QFETCH(int, asked);
        CannedService service(replies);
        Sequence run;
        run.initDone = initDone;
        // A 1000 ms pause so the "between sign-in retries" row catches the worker pausing.
        run.start(service.url(), 1000);
        // Waits for exactly the row's count, so the worker is known to have reached its step.
        QVERIFY(QTest::qWaitFor([&] { return service.requests().size() == asked; }, 10000));
        // Still running: the close below, not a natural end, must be what finishes it.
        QVERIFY(!run.ended);
        run.closing = true;
        // 5000 ms is the limit for ending promptly; each row would otherwise run far longer or
        // forever.
        QVERIFY(run.finish(5000));
        QVERIFY(run.window.messages.isEmpty());
        // No further request was made after closing.
        QCOMPARE(service.requests().size(), asked);
    }
};

QTEST_GUILESS_MAIN(TestServiceStartup)
#include "test_service_startup.moc"
