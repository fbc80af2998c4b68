/*
 * Talks to a web service by posting URL-encoded forms through libcurl and reading JSON replies.
 * PostForm builds the address from BaseUrl, module and action, never follows redirects, caps the
 * reply size and lets Cancelled abort the transfer. Every failure becomes a TApiError with a
 * message. RequestToken performs a password grant and keeps the result in the shared Token, which
 * CallApi adds to each call.
 */
#include "browser/services/base_api.h"

#include "common/curl_easy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace
{
// Far more than the longest domain list the service sends.
constexpr int MaxResponseBytes = 16 * 1024 * 1024;

// libcurl progress callback: a nonzero return aborts the transfer, so a Cancelled that returns
// true makes curl_easy_perform fail.
int CheckCancelled(void *api, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto &cancelled = static_cast<const TBaseApi *>(api)->Cancelled;
    return cancelled && cancelled() ? 1 : 0;
}

QByteArray FormBody(const TParams &params)
{
    QByteArray body;
    // Names and values are percent-encoded and joined with '&'. For a=1 and b="x y" the body is
    // a=1&b=x%20y.
    for (const TParam &param : params) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(param.Name) + '=' + QUrl::toPercentEncoding(param.Value);
    }
    return body;
}
} // namespace

TApiError::TApiError(const QString &message) : std::runtime_error(message.toStdString())
{
}

TBaseApi::TBaseApi(const TServiceSettings &settings)
    : BaseUrl(settings.BaseUrl), ConnectTimeoutMs(settings.ConnectTimeoutMs),
      TransferTimeoutMs(settings.TransferTimeoutMs)
{
}

QString TBaseApi::PostForm(const QString &module, const QString &action, const TParams &params) const
{
    const QByteArray url =
        (BaseUrl + QStringLiteral("api/index.php?s=/") + module + QLatin1Char('/') + action).toUtf8();
    const QByteArray body = FormBody(params);
    TCappedBody response(MaxResponseBytes);
    // libcurl writes its message here. Zero-filled, so an empty buffer falls back to
    // curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {};

    TCurlEasy curl = NewCurlEasy();
    if (!curl)
        throw TApiError(QStringLiteral("Data request failed\r\nno HTTP client"));
    CURL *handle = curl.get();
    ConfigureSecureGet(handle, url, "Lumetta/1.0");
    // The sign-in values and the token go to the service's own address and nowhere else.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // An HTTP status of 400 or more makes curl_easy_perform fail, which reaches the first throw.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(TransferTimeoutMs));
    CollectBody(handle, response);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        const QString reason = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
        throw TApiError(QStringLiteral("Data request failed\r\n") + reason);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Since redirects are not followed, a 3xx reply ends without error; it is refused here rather
    // than returning its body.
    if (status >= 300 && status < 400)
        throw TApiError(QStringLiteral("Data request failed\r\nredirect not followed (HTTP %1)").arg(status));
    return QString::fromUtf8(response.Bytes);
}

TToken TBaseApi::ParseToken(const QString &body)
{
    // A body that is not a JSON object gives empty token strings, not an error.
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    TToken token;
    token.AccessToken = object.value(QStringLiteral("access_token")).toString();
    token.RefreshToken = object.value(QStringLiteral("refresh_token")).toString();
    // expires_in counts seconds from now. A missing or non-numeric value gives 0, so the token
    // expires at once.
    token.ExpiresAt =
        QDateTime::currentDateTime().addSecs(object.value(QStringLiteral("expires_in")).toInt());
    return token;
}

std::shared_ptr<TToken> TBaseApi::RequestToken(const QString &clientId, const QString &clientSecret,
                                               const QString &userName, const QString &password,
                                               const QString &userType)
{
    const TParams params = {{QStringLiteral("client_id"), clientId},
                            {QStringLiteral("client_secret"), clientSecret},
                            {QStringLiteral("grant_type"), QStringLiteral("password")},
                            {QStringLiteral("username"), userName},
                            {QStringLiteral("password"), password},
                            {QStringLiteral("usertype"), userType}};
    const TToken parsed =
        ParseToken(PostForm(QStringLiteral("Oauth2"), QStringLiteral("access_token"), params));
    // The shared object is updated in place, so holders of an earlier pointer see the new token.
    if (!Token)
        Token = std::make_shared<TToken>();
    *Token = parsed;
    return Token;
}

QJsonValue TBaseApi::CallApi(const QString &module, const QString &action, const TParams &params) const
{
    if (!Token)
        throw TApiError(QStringLiteral("No authentication"));
    // The token goes first and only once, whatever list the caller hands in.
    TParams fields = {{QStringLiteral("access_token"), Token->AccessToken}};
    for (const TParam &param : params) {
        if (param.Name != QLatin1String("access_token"))
            fields.append(param);
    }
    const QString body = PostForm(module, action, fields);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    // A reply that is not a JSON object is thrown with the whole body as the message.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw TApiError(body);
    const QJsonObject response = document.object();
    // The code must be the JSON string "00000"; a numeric code converts to an empty string and is
    // rejected.
    if (response.value(QStringLiteral("code")).toString() != QLatin1String("00000"))
        throw TApiError(body);
    return response.value(QStringLiteral("result"));
}
