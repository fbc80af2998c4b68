#pragma once

#include "browser/services/service_endpoints.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// One form field of a service request; a request's fields keep their order on the wire.
struct TParam {
    QString Name;
    QString Value;
};
using TParams = QList<TParam>;

class TModel
{
public:
    virtual ~TModel() = default;
};

class TToken : public TModel
{
public:
    QString AccessToken;
    QString RefreshToken;
    QDateTime ExpiresAt;
};

// A failed service call. The message is the response body, "No authentication", or
// "Data request failed\r\n" followed by the transport error.
class TApiError : public std::runtime_error
{
public:
    explicit TApiError(const QString &message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The client of the maker's web service: form POSTs to BaseUrl + "api/index.php?s=/module/action".
// The client shares its token; it never owns it alone.
class TBaseApi
{
public:
    explicit TBaseApi(const TServiceSettings &settings);
    virtual ~TBaseApi() = default;

    QString BaseUrl;
    std::shared_ptr<TToken> Token;
    int ConnectTimeoutMs;
    int TransferTimeoutMs;
    // Polled during a transfer; true aborts it (the window is closing).
    std::function<bool()> Cancelled;

    QString PostForm(const QString &module, const QString &action, const TParams &params) const;
    static TToken ParseToken(const QString &body);
    std::shared_ptr<TToken> RequestToken(const QString &clientId, const QString &clientSecret,
                                         const QString &userName, const QString &password,
                                         const QString &userType);
    QJsonValue CallApi(const QString &module, const QString &action, const TParams &params) const;
};

class TUserApi : public TBaseApi
{
public:
    using TBaseApi::TBaseApi;
    QJsonValue Request(const QString &module, const QString &action, const TParams &params) const
    {
        return CallApi(module, action, params);
    }
};
