#include "browser/services/service_endpoints.h"

#include "common/platform_integration.h"

#include <QSettings>

QString ServiceBaseUrl()
{
    return ReadServiceSettings().BaseUrl;
}

TServiceSettings ReadServiceSettings()
{
    const QSettings file(ProgramSettingsFile(), QSettings::IniFormat);
    const auto text = [&file](const char *key, const char *fallback) {
        return file.value(QStringLiteral("Service/") + QLatin1String(key), QString::fromLatin1(fallback))
            .toString();
    };
    TServiceSettings settings;
    // An empty address switches the service off.
    settings.BaseUrl = text("BaseUrl", "http://127.0.0.1:8088/").trimmed();
    if (!settings.BaseUrl.isEmpty() && !settings.BaseUrl.endsWith(QLatin1Char('/')))
        settings.BaseUrl += QLatin1Char('/');
    settings.ClientId = text("ClientId", "kw7m2qv0xt9b4hzn");
    settings.ClientSecret = text("ClientSecret", "3c0d97ab14e6f02d58b9a7c31e4d60f2b8a95c17");
    settings.UserName = text("UserName", "54603034312");
    settings.Password = text("Password", "e9f05b3d6a2c47e81d0f9b6a35c8e27d");
    settings.UserType = text("UserType", "T");
    // A hung service must not hold the start-up worker, the close sequence or a dialog.
    settings.ConnectTimeoutMs = file.value(QStringLiteral("Service/ConnectTimeoutMs"), 10000).toInt();
    settings.TransferTimeoutMs = file.value(QStringLiteral("Service/TransferTimeoutMs"), 30000).toInt();
    return settings;
}
