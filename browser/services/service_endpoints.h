#pragma once

#include <QString>

// The maker's web service and web site: an http address ending with "/". It can be changed
// in the program's settings file ("Service/BaseUrl") without rebuilding; set empty, the
// browser runs without the service.
QString ServiceBaseUrl();

// What the browser needs to reach the service, from the program's settings file (section
// "Service"); each value missing there takes its built-in default. The secrets are never
// logged or shown.
struct TServiceSettings {
    QString BaseUrl;
    QString ClientId;
    QString ClientSecret;
    QString UserName;
    QString Password;
    QString UserType;
    int ConnectTimeoutMs = 0;  // establishing the connection
    int TransferTimeoutMs = 0; // the whole exchange
};
TServiceSettings ReadServiceSettings();

class QUrl;

// Whether what the service at this address answers cannot be changed on the way: an https
// address, or plain http to this computer (a loopback address or "localhost"). Only such a
// service's pages may ask for compatibility-engine tabs.
bool ServiceAddressIsProtected(const QUrl &address);

// The warning owed once per address when the service is plain http:// to another computer,
// empty when none is owed; giving it is recorded in stateFile.
QString TakeServiceAddressNotice(const QString &baseUrl, const QString &stateFile);

// The page shown instead of the engine's error page when a page of the service at baseUrl
// cannot be loaded: it names the address and where to set it.
QString ServiceUnreachablePage(const QString &baseUrl);
// That page when `failed` is a page of the configured service, otherwise an empty text.
QString ServiceFailurePage(const QUrl &failed);
