#include "browser/engines/engine_data.h"

#include "browser/engines/chromium_module.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QWebSettings>

void ClearCompatibilityCache(QNetworkAccessManager &ieNetwork)
{
    QWebSettings::clearMemoryCaches();
    if (QAbstractNetworkCache *cache = ieNetwork.cache())
        cache->clear();
}

void ClearCookiesAndSiteData(TChromiumProfile *chromium, QNetworkAccessManager &ieNetwork)
{
    if (chromium)
        chromium->ClearCookiesAndSiteData();
    // The manager owns its jar and deletes the old one.
    ieNetwork.setCookieJar(new QNetworkCookieJar);
}
