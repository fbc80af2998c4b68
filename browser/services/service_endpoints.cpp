#include "browser/services/service_endpoints.h"

#include "common/platform_integration.h"

#include <QSettings>

QString ServiceBaseUrl()
{
    const QSettings settings(ProgramSettingsFile(), QSettings::IniFormat);
    QString base =
        settings.value(QStringLiteral("Service/BaseUrl"), QStringLiteral("http://127.0.0.1:8088/"))
            .toString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}
