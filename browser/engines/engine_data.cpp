#include "browser/engines/engine_data.h"

#include "browser/engines/chromium_module.h"
#include "browser/engines/cookie_jar.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

void ClearCookiesAndSiteData(TChromiumProfile *chromium, QNetworkAccessManager *ieNetwork)
{
    if (chromium)
        chromium->ClearCookiesAndSiteData();
    if (!ieNetwork)
        return;
    // A jar kept in a file must empty the file too: a new jar would let the old one write its
    // cookies back as it goes.
    if (auto *kept = qobject_cast<TCookieJar *>(ieNetwork->cookieJar()))
        kept->Clear();
    else
        ieNetwork->setCookieJar(new QNetworkCookieJar); // the manager deletes the old one
}
