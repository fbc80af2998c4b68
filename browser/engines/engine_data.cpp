#include "browser/engines/engine_data.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebSettings>

void ClearCompatibilityCache(QNetworkAccessManager &ieNetwork)
{
    QWebSettings::clearMemoryCaches();
    if (QAbstractNetworkCache *cache = ieNetwork.cache())
        cache->clear();
}

void ClearCookiesAndSiteData(QWebEngineProfile &profile, QNetworkAccessManager &ieNetwork)
{
    profile.cookieStore()->deleteAllCookies();
    profile.clearHttpCache();
    profile.clearAllVisitedLinks();
    // The manager owns its jar and deletes the old one.
    ieNetwork.setCookieJar(new QNetworkCookieJar);
}
