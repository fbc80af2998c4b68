#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TFavorites;

// One link read from a bookmark source, in the source's order. ranking is the FAV_POS of our own
// files; empty for links of other browsers, which are appended after the stored favorites.
struct TBookmarkLink {
    QString name;
    QString url;
    QString ranking;
    bool ranked = false;
};

// What a source yielded. error is the reason, for the user, why nothing could be read.
struct TBookmarkSource {
    QList<TBookmarkLink> links;
    QString error;
    bool cancelled = false;
};

// Called now and then with the share done so far (0-100); returning false cancels.
using TImportProgress = std::function<bool(int percent)>;

// Larger files and deeper folder nesting are refused with a message naming the limit.
constexpr qint64 kMaxBookmarkFileBytes = 64 * 1024 * 1024;
constexpr int kMaxBookmarkDepth = 100;

// Reloads the favorites and writes them as a bookmark file in GB18030 with CR LF line ends.
// & < > " in names and addresses are written as entities. False when the file cannot be written.
bool ExportFavs(TFavorites &favorites, const QString &fileName);

// Writes the favorites as the bookmark file other browsers read: UTF-8 with its character set
// declared, names and addresses escaped, the folder path in front of a name ("工作/项目 A") as
// nested folders. False when the file cannot be written.
bool ExportFavsForOtherBrowsers(TFavorites &favorites, const QString &fileName);

// A favorite's name with the folders it was filed under in front, so an import of other
// browsers' folders loses nothing: {"工作"}, "项目 A" gives "工作/项目 A".
QString NameWithFolders(const QStringList &folders, const QString &name);

// The bytes of a bookmark source file within the size limit, or nothing with the reason in error.
std::optional<QByteArray> ReadBookmarkBytes(const QString &fileName, QString &error);

// Reads the links of a bookmark file, ours or the common format other browsers export, in the
// character set the file declares (GB18030 when it declares none). A link's name gets the
// folders it lies in (all but the bookmarks-bar folder, which is our bar itself). Plain text scanning:
// nothing in the file runs or is fetched. Relative addresses resolve against the file's own location.
TBookmarkSource ReadBookmarkFile(const QString &fileName, const TImportProgress &progress);
