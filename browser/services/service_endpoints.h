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
