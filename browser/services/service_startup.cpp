/*
 * Runs the service part of start-up on a worker thread and checks the shared closing flag between
 * steps and inside pauses. Sign-in is tried up to Attempts times. With no token, it publishes the
 * offline fields and configuration and stops. With a token, it loads the domain lists into
 * TDomainAuth, fetches the configuration, and waits for the window's init flag. It then hands over
 * the fields through a queued call on the window's thread, followed by the favorites message and
 * the compact configuration JSON.
 */
#include "browser/services/service_startup.h"

#include "browser/services/base_api.h"
#include "browser/services/domain_auth.h"
#include "common/messages.h"
#include "common/qrn_const.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QThread>

namespace
{
// Pauses sleep in slices this long, so a close request is noticed within about 50 ms.
constexpr int kPauseSliceMs = 50;
} // namespace

TServiceStartup::TServiceStartup(const TServiceSettings &settings, const std::atomic<bool> &closing,
                                 const std::atomic<bool> &initDone, TDomainAuth &domainAuth, QObject *window)
    : m_settings(settings), m_closing(closing), m_initDone(initDone), m_domainAuth(domainAuth),
      m_window(window)
{
}

bool TServiceStartup::Pause(int ms) const
{
    // 1000 ms is twenty full slices; when ms is not a multiple the last slice shrinks, so 120 ms
    // sleeps 50, 50 and 20.
    for (int waited = 0; waited < ms; waited += kPauseSliceMs) {
        if (m_closing)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(kPauseSliceMs, ms - waited)));
    }
    return !m_closing;
}

void TServiceStartup::PublishFields(const TServiceFields &fields) const
{
    // The callback and the fields are captured by value, so the queued call does not refer to this
    // object after Run has returned.
    if (OnFields)
        QMetaObject::invokeMethod(
            m_window, [onFields = OnFields, fields] { onFields(fields); }, Qt::QueuedConnection);
}

void TServiceStartup::Run()
{
    const auto cancelled = [this] { return m_closing.load(); };
    std::shared_ptr<TToken> token;
    {
        TBaseApi api(m_settings);
        api.Cancelled = cancelled;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            if (m_closing)
                return;
            try {
                token = api.RequestToken(m_settings.ClientId, m_settings.ClientSecret, m_settings.UserName,
                                         m_settings.Password, m_settings.UserType);
                // Every answer is reported as a copy, even one whose access token is empty; an
                // empty one then counts as a failed attempt.
                if (OnToken)
                    OnToken(std::make_shared<TToken>(*token));
                if (!token->AccessToken.isEmpty())
                    break;
            } catch (const TApiError &) {
            }
            // Clearing the token after a failure or an empty answer makes the check below take the
            // offline path once the attempts run out.
            token.reset();
            if (!Pause(PauseMs))
                return;
        }
    }

    if (!token) {
        PublishFields(FallbackFields());
        PostMessage(m_window, WM_SERVICE_CONFIG, std::make_unique<QString>(FallbackConfig()));
        return;
    }

    TUserApi api(m_settings);
    api.Cancelled = cancelled;
    api.Token = token;
    const TParams params;
    // If the domain lists still fail after all attempts, the worker goes on to the configuration
    // anyway.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (m_closing)
            return;
        try {
            // A repeated key leaves the lists as far as they were read; the configuration still follows.
            m_domainAuth.Load(api.Request(QStringLiteral("GeneralApi"), QStringLiteral("GetDomain"), params));
            break;
        } catch (const TApiError &) {
            if (!Pause(PauseMs))
                return;
        }
    }

    QJsonObject config;
    bool configured = false;
    // Unlike sign-in, a configuration that never arrives publishes nothing, not even the offline
    // configuration.
    for (int attempt = 0; attempt < Attempts && !configured; ++attempt) {
        try {
            config =
                api.Request(QStringLiteral("GeneralApi"), QStringLiteral("GetConfig"), params).toObject();
            configured = true;
        } catch (const TApiError &) {
            if (!Pause(PauseMs))
                return;
        }
    }
    if (!configured)
        return;

    TServiceFields fields;
    // Keys are read as given; a missing key yields an empty string or an undefined value.
    fields.ServiceHomeUrl = config.value(QStringLiteral("3")).toString();
    // A service without a home page leaves the browser's start page.
    if (fields.ServiceHomeUrl.isEmpty())
        fields.ServiceHomeUrl = QString::fromLatin1(StartPageAddress);
    fields.GameUrl = config.value(QStringLiteral("5")).toString();
    fields.FixedFavorites = config.value(QStringLiteral("fav_fix"));
    fields.KernelDomains = config.value(QStringLiteral("domain"));
    // The fields are only published once the window's start-up has finished; closing meanwhile
    // abandons the wait.
    while (!m_initDone) {
        if (!Pause(InitDonePollMs))
            return;
    }
    PublishFields(fields);
    PostMessage(m_window, WM_REBUILD_FAVORITES);
    PostMessage(
        m_window, WM_SERVICE_CONFIG,
        std::make_unique<QString>(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))));
}

TServiceFields TServiceStartup::FallbackFields()
{
    return {QString::fromLatin1(StartPageAddress), QStringLiteral("about:blank"), QJsonObject(),
            QJsonArray()};
}

// Built as the same compact JSON text that the service configuration is posted as. Key "2" holds a
// nested JSON object serialised into a string.
QString TServiceStartup::FallbackConfig()
{
    const QJsonObject advert{{QStringLiteral("name"), QStringLiteral("今日特卖")},
                             {QStringLiteral("url"), QStringLiteral("https://www.jd.com/")}};
    const QJsonObject config{
        {QStringLiteral("2"), QString::fromUtf8(QJsonDocument(advert).toJson(QJsonDocument::Compact))},
        {QStringLiteral("4"), QStringLiteral("里约奥运会")},
        {QStringLiteral("6"), QStringLiteral("https://news.sina.com.cn/")}};
    return QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
}
