/*
 * Turns the [Service] section of the program's INI settings file into connection settings and
 * builds the texts shown about the service address. ServiceBaseUrl and ServiceFailurePage read the
 * file again through ReadServiceSettings on every call. ServiceAddressIsProtected decides whether
 * answers can be altered on the way. TakeServiceAddressNotice uses it to warn once per plain-http
 * address, keeping the last warned address in a separate state file. ServiceFailurePage offers
 * ServiceUnreachablePage only for failures under the configured base.
 */
#include "browser/services/service_endpoints.h"

#include "common/platform_integration.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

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
    // Each missing key falls back to the built-in default given here.
    settings.ClientId = text("ClientId", "kw7m2qv0xt9b4hzn");
    settings.ClientSecret = text("ClientSecret", "3c3adb7f1c53801b4515e9d86419923e60513887");
    settings.UserName = text("UserName", "54603034312");
    settings.Password = text("Password", "e90f235ad6b2f2aa53242dcf4850de96");
    settings.UserType = text("UserType", "T");
    // A hung service must not hold the start-up worker, the close sequence or a dialog.
    settings.ConnectTimeoutMs = file.value(QStringLiteral("Service/ConnectTimeoutMs"), 10000).toInt();
    settings.TransferTimeoutMs = file.value(QStringLiteral("Service/TransferTimeoutMs"), 30000).toInt();
    return settings;
}

bool ServiceAddressIsProtected(const QUrl &address)
{
    const QString host = address.host();
    // An address without a host counts as unprotected, whatever its scheme.
    if (host.isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress ip(host);
    return host == QLatin1String("localhost") || (!ip.isNull() && ip.isLoopback());
}

QString TakeServiceAddressNotice(const QString &baseUrl, const QString &stateFile)
{
    if (baseUrl.isEmpty() || ServiceAddressIsProtected(QUrl(baseUrl)))
        return QString();
    QSettings state(stateFile, QSettings::IniFormat);
    const QString given = QStringLiteral("Notices/PlainHttpService");
    // Only the last warned address is kept, so switching to another plain address and back warns
    // again.
    if (state.value(given).toString() == baseUrl)
        return QString();
    // The address is recorded before the text is returned, so the notice is owed once even if the
    // caller never shows it.
    state.setValue(given, baseUrl);
    return QStringLiteral(
               "在线服务地址 %1 使用不加密的 http:// 连接，服务的应答可能在传输途中被篡改。"
               "浏览器仍使用该服务，但服务面板中的页面不能打开兼容模式的标签页。"
               "请管理员为服务配置证书，并在设置文件 %2 的 [Service] 一节中把 BaseUrl 改为 https:// 地址。")
        .arg(baseUrl, ProgramSettingsFile());
}

QString ServiceUnreachablePage(const QString &baseUrl)
{
    // The escaped form fills both HTML slots. With no address set, the example line shows a
    // placeholder https address instead.
    const QString address = baseUrl.toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>无法连接在线服务</title><style>body{font:13px sans-serif;margin:16px;color:#333}"
               "code{background:#f2f2f2;padding:1px 4px}pre{background:#f2f2f2;padding:8px}</style></head>"
               "<body><h3>无法连接在线服务</h3>"
               "<p>浏览器设置的在线服务地址是 <code>%1</code>，该地址现在无法访问。</p>"
               "<p>请确认服务已经启动、网络畅通；如果地址不对，请在设置文件 <code>%2</code> "
               "中修改（没有该文件时新建），然后重新启动浏览器：</p>"
               "<pre>[Service]\nBaseUrl=%3</pre></body></html>")
        .arg(address, ProgramSettingsFile().toHtmlEscaped(),
             baseUrl.isEmpty() ? QStringLiteral("https://服务器地址/") : address);
}

QString ServiceFailurePage(const QUrl &failed)
{
    const QString base = ServiceBaseUrl();
    const QString encodedBase = QUrl(base).toString(QUrl::FullyEncoded);
    if (base.isEmpty() || !failed.toString(QUrl::FullyEncoded).startsWith(encodedBase))
        return QString();
    return ServiceUnreachablePage(base);
}
