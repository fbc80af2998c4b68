/*
 * Clears both engines' data, skipping any engine whose pointer is null.
 */
#include "browser/engines/engine_data.h"

#include "browser/engines/chromium_module.h"
#include "browser/engines/ie_host.h"

void ClearCookiesAndSiteData(TChromiumProfile *chromium, TIeHost *ie)
{
    if (chromium)
        chromium->ClearCookiesAndSiteData();
    if (ie)
        ie->ClearCookies();
}
