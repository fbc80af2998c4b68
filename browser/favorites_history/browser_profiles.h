#pragma once

#include "browser/favorites_history/bookmark_file.h"

#include <QList>
#include <QString>

// A profile of another browser installed for this user, and the file that holds its bookmarks.
struct TBrowserProfile {
    enum TKind { Chromium, Firefox };
    TKind kind;
    QString title;         // "Chromium - 用户 1", shown to the user
    QString bookmarksFile; // Chromium's "Bookmarks" or Firefox's "places.sqlite"
};

// The Chromium-family and Firefox profiles under the user's configuration folder and home folder
// that hold bookmarks, in a fixed order.
QList<TBrowserProfile> FindBrowserProfiles();

// The bookmarks of a profile in the order its browser shows them, folders flattened.
TBookmarkSource ReadProfileBookmarks(const TBrowserProfile &profile, const TImportProgress &progress);
// The same for one file of each kind. Firefox's file is read from a copy, as the browser may hold
// it locked.
TBookmarkSource ReadChromiumBookmarks(const QString &file, const TImportProgress &progress);
TBookmarkSource ReadFirefoxBookmarks(const QString &placesFile, const TImportProgress &progress);
