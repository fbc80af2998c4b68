// The service client against the service of our own and against fixed faulty replies.
#include "browser/services/base_api.h"
#include "tests/services/service_fixture.h"
#include "tests/support/test_env.h"

#include <QJsonArray>
#include <QTest>

#include <thread>

class TestBaseApi : public QObject
{
    Q_OBJECT

    TestEnv m_env;

    TServiceSettings settingsFor(const QString &url) const
    {
        TServiceSettings settings = ReadServiceSettings();
        settings.BaseUrl = url;
        return settings;
    }

    std::shared_ptr<TToken> signIn(TBaseApi &api) const
    {
        const TServiceSettings s = ReadServiceSettings();
        return api.RequestToken(s.ClientId, s.ClientSecret, s.UserName, s.Password, s.UserType);
    }

    // The message of the error a call raises, or "no error".
    template <typename Call> static QString errorOf(Call call)
    {
        try {
            call();
        } catch (const TApiError &error) {
            return error.Message();
        }
        return QStringLiteral("no error");
    }

private slots:
    // Without a setting every call still has a time limit (0 would mean none): a hung service
    // must not hold the start-up worker. The built-in sign-in is what wireFormat signs in with.
    void everyCallIsBoundedByDefault()
    {
        const TServiceSettings s = ReadServiceSettings();
        QVERIFY(s.ConnectTimeoutMs > 0 && s.TransferTimeoutMs > 0);
    }

    // Field order on the wire; one access_token, first, also when one list serves two calls;
    // a non-ASCII value arrives as sent.
    void wireFormat()
    {
        LumettaService service;
        QVERIFY(service.isRunning());
        TUserApi api(settingsFor(service.url()));
        const std::shared_ptr<TToken> token = signIn(api);
        QVERIFY(!token->AccessToken.isEmpty());
        QVERIFY(token->ExpiresAt > QDateTime::currentDateTime().addSecs(7000));

        const TParams params = {{QStringLiteral("json"), QStringLiteral("{\"a\":\"证书 & =\"}")}};
        api.Request(QStringLiteral("GeneralApi"), QStringLiteral("GetDomain"), params);
        api.Request(QStringLiteral("GeneralApi"), QStringLiteral("GetConfig"), params);

        const QList<QJsonObject> requests = service.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].value("path").toString(),
                 QStringLiteral("/api/index.php?s=/Oauth2/access_token"));
        QCOMPARE(fieldNames(requests[0]), QStringList({"client_id", "client_secret", "grant_type", "username",
                                                       "password", "usertype"}));
        QCOMPARE(requests[0]["fields"].toArray()[2].toArray()[1].toString(), QStringLiteral("password"));
        for (int i : {1, 2}) {
            QCOMPARE(fieldNames(requests[i]), QStringList({"access_token", "json"}));
            QCOMPARE(requests[i]["fields"].toArray()[1].toArray()[1].toString(), params[0].Value);
        }
        QCOMPARE(requests[2].value("path").toString(),
                 QStringLiteral("/api/index.php?s=/GeneralApi/GetConfig"));
    }

    void successfulCallsReturnTheResult()
    {
        LumettaService service;
        TUserApi api(settingsFor(service.url()));
        signIn(api);
        const QJsonObject domains = api.Request("GeneralApi", "GetDomain", {}).toObject();
        QCOMPARE(domains["Safe"].toArray().first()["name"].toString(), QStringLiteral("百度"));
        QCOMPARE(api.Request("GeneralApi", "GetConfig", {}).toObject()["4"].toString(),
                 QStringLiteral("里约奥运会"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        const QString zero = QStringLiteral("{\"code\":\"0\",\"result\":1}");
        const QString spaced = QStringLiteral("{\"code\":\"00000 \",\"result\":1}");
        const QString number = QStringLiteral("{\"code\":0,\"result\":1}");
        QTest::newRow("code 0") << "GeneralApi/GetConfig" << CannedService::reply(zero) << zero;
        QTest::newRow("code with a blank")
            << "GeneralApi/GetConfig" << CannedService::reply(spaced) << spaced;
        QTest::newRow("code as a number") << "GeneralApi/GetConfig" << CannedService::reply(number) << number;
        QTest::newRow("not JSON") << "GeneralApi/GetConfig" << CannedService::reply("<html>oops</html>")
                                  << "<html>oops</html>";
        QTest::newRow("HTTP error status")
            << "GeneralApi/GetConfig" << CannedService::reply("{}", 500) << "Data request failed\r\n";
        QTest::newRow("no such route")
            << "Other/Route" << CannedService::reply("{}") << "Data request failed\r\n";
        // Read only up to a limit: the call fails instead of filling the memory.
        QTest::newRow("answer without end")
            << "GeneralApi/GetConfig" << QJsonObject{{"endless", true}} << "Data request failed\r\n";
    }

    // Any "code" other than exactly "00000" is a failure carrying the whole body.
    void failures()
    {
        QFETCH(QString, route);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        CannedService service({{route, reply}});
        QVERIFY(service.isRunning());
        TUserApi api(settingsFor(service.url()));
        api.Token = std::make_shared<TToken>();
        const QString error = errorOf([&] { api.Request("GeneralApi", "GetConfig", {}); });
        if (message.startsWith(QStringLiteral("Data request failed")))
            QVERIFY2(error.startsWith(message) && error.size() > message.size(), qPrintable(error));
        else
            QCOMPARE(error, message);
    }

    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::newRow("token request, 307") << "Oauth2/access_token" << 307;
        QTest::newRow("authenticated call, 308") << "GeneralApi/GetConfig" << 308;
    }

    // The sign-in values and the token go to the service's own address only: a redirect, to
    // another host and port here, ends the call instead of sending them on.
    void redirectsAreNotFollowed()
    {
        QFETCH(QString, route);
        QFETCH(int, status);
        const QString token = QStringLiteral("{\"access_token\":\"elsewhere\"}");
        CannedService elsewhere({{route, CannedService::reply(token)}});
        const QString target = elsewhere.url() + QStringLiteral("api/index.php?s=/") + route;
        CannedService service({{route, CannedService::redirect(status, target)}});
        QVERIFY(service.isRunning() && elsewhere.isRunning());
        TUserApi api(settingsFor(service.url()));
        api.Token = std::make_shared<TToken>();
        api.Token->AccessToken = QStringLiteral("secret-token");

        const QString error = errorOf([&] {
            if (route.startsWith(QStringLiteral("Oauth2")))
                signIn(api);
            else
                api.Request("GeneralApi", "GetConfig", {});
        });
        QVERIFY2(error.startsWith(QStringLiteral("Data request failed\r\n")), qPrintable(error));
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
        QCOMPARE(api.Token->AccessToken, QStringLiteral("secret-token"));

        // The other server does take requests: the client reaches it when asked to.
        TUserApi direct(settingsFor(elsewhere.url()));
        direct.Token = api.Token;
        errorOf([&] {
            if (route.startsWith(QStringLiteral("Oauth2")))
                signIn(direct);
            else
                direct.Request("GeneralApi", "GetConfig", {});
        });
        QCOMPARE(elsewhere.requests().size(), 1);
    }

    void noTokenNoRequest()
    {
        LumettaService service;
        const TUserApi api(settingsFor(service.url()));
        QCOMPARE(errorOf([&] { api.Request("GeneralApi", "GetDomain", {}); }),
                 QStringLiteral("No authentication"));
        QVERIFY(service.requests().isEmpty());
    }

    // A grant the service refuses still yields a token object, with no access token.
    void refusedGrantGivesAnEmptyToken()
    {
        LumettaService service([](QJsonObject &data) {
            QJsonObject credentials = data["credentials"].toObject();
            credentials["password"] = QStringLiteral("another");
            data["credentials"] = credentials;
        });
        TBaseApi api(settingsFor(service.url()));
        const std::shared_ptr<TToken> token = signIn(api);
        QVERIFY(token && token == api.Token);
        QVERIFY(token->AccessToken.isEmpty());
    }

    void unreachableService()
    {
        TBaseApi api(settingsFor(QStringLiteral("http://127.0.0.1:1/")));
        QVERIFY(errorOf([&] { signIn(api); }).startsWith(QStringLiteral("Data request failed\r\n")));
    }

    // A service that never answers ends the call at the transfer time-out, and a cancelled
    // call ends at once.
    void hungService()
    {
        CannedService service({{QStringLiteral("Oauth2/access_token"), CannedService::hang()}});
        TServiceSettings settings = settingsFor(service.url());
        settings.TransferTimeoutMs = 700;
        TBaseApi timed(settings);
        QVERIFY(errorOf([&] { signIn(timed); }).startsWith(QStringLiteral("Data request failed\r\n")));

        settings.TransferTimeoutMs = 600000;
        TBaseApi cancelled(settings);
        std::atomic<bool> cancel{false};
        cancelled.Cancelled = [&cancel] { return cancel.load(); };
        std::atomic<bool> ended{false};
        const int earlier = service.requests().size();
        std::thread call([&] {
            errorOf([&] { signIn(cancelled); });
            ended = true;
        });
        // The request is under way once the service has seen it.
        QVERIFY(QTest::qWaitFor([&] { return service.requests().size() > earlier; }, 10000));
        QVERIFY(!ended);
        cancel = true;
        const bool endedSoon = QTest::qWaitFor([&ended] { return ended.load(); }, 10000);
        call.join();
        QVERIFY(endedSoon);
    }
};

QTEST_GUILESS_MAIN(TestBaseApi)
#include "test_base_api.moc"
