#pragma once

// Favorites and a bookmark file of a heavy user, shared by the benchmarks that need them.

#include <QString>

// Appends `count` favorites to sb_fav; the first `pages` of them lead to "<pagePrefix><n>" (n
// from 0), the others to pages of `otherPrefix`.
bool FillFavorites(const QString &file, int count, int pages, const QString &pagePrefix,
                   const QString &otherPrefix);

// A bookmark file as browsers export it: folders of 1,000 links each, every link with a date and
// an inline icon; 276,000 links make about 50 MB.
bool WriteBookmarkFile(const QString &path, int links);
