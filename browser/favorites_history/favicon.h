#pragma once

#include <QString>

class QIcon;
class QObject;

// What message 2035 tells its receiver (its WParam).
enum TFaviconKind : int {
    FaviconOfFavorite = 0, // restart the favorites refresh timer
    FaviconOfTab = 1,      // repaint the tab strip
};

// The icon file of a page address: ProductDataFolder + FaviconFileName(address), one per site
// (scheme, host and port); empty while ProductDataFolder is unset.
QString FaviconFile(const QString &pageUrl);

// Asks for the icon of a page's site on behalf of receiver. Nothing happens for "about:blank"
// (any letter case) or for a site whose icon could not be had earlier in this run; an existing
// icon file posts 2035 (WParam = kind) at once. Otherwise the icon is fetched in the background
// (a few fetches at a time, the others wait their turn) and 2035 is posted once the file is there.
// With iconUrl (the address the engine named for the page's icon) only that address is fetched;
// without it the site's usual places are tried: the root's and the page folder's "favicon.ico",
// then "http://www." + the registrable domain + "/favicon.ico". The page itself is never fetched.
// Requests for an icon already being fetched wait for that fetch. Called on the interface thread;
// true when a fetch was started or joined.
bool RequestFavicon(const QString &pageUrl, int kind, QObject *receiver, const QString &iconUrl = QString());

// Stores the icon the engine that loaded the page already has as its site's icon file (once a
// run per site, so a changed icon is taken up at the next run) and posts 2035 to receiver.
// False, storing nothing, for a null icon.
bool StoreEngineFavicon(const QString &pageUrl, const QIcon &icon, int kind, QObject *receiver);

// Waits until no icon fetch is running or waiting; false when msecs passed first.
bool WaitForFaviconFetches(int msecs);
