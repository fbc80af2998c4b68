/*
 * Finds the bookmark stores of Chromium-family and Firefox browsers below the user's home and
 * configuration folders, and reads one store into a TBookmarkSource. Chromium's Bookmarks JSON is
 * walked recursively from its three roots. Firefox's places.sqlite is copied to a temporary
 * folder, its bookmark rows are gathered into a map from parent id to children, and that map is
 * walked from the root. Both walks put folder titles in front of names through Link and stop past
 * kMaxBookmarkDepth. On that error they clear all links, so a source comes back whole or empty.
 */
#include "browser/favorites_history/browser_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

// Configuration folders of the Chromium family, below the user's configuration folder.
const struct {
    const char *folder;
    const char *title;
} kChromiumFamily[] = {
    {"chromium", "Chromium"},
    {"google-chrome", "Google Chrome"},
    {"google-chrome-beta", "Google Chrome Beta"},
    {"google-chrome-unstable", "Google Chrome Dev"},
    {"BraveSoftware/Brave-Browser", "Brave"},
    {"microsoft-edge", "Microsoft Edge"},
    {"vivaldi", "Vivaldi"},
    {"opera", "Opera"},
};

// The user's configuration folder as Qt reports it; every Chromium folder and one of the Firefox
// roots lie below it.
QString ConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Profile names as the browser shows them, from its "Local State" file.
QHash<QString, QString> ChromiumProfileNames(const QString &browserFolder)
{
    QHash<QString, QString> names;
    QFile file(browserFolder + QStringLiteral("/Local State"));
    // A missing, unreadable or oversized Local State yields no names, and each profile is then
    // titled by its folder name.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBookmarkFileBytes)
        return names;
    // Unparsable JSON gives an empty object here, so the loop below finds nothing.
    const QJsonObject cache = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(QStringLiteral("profile"))
                                  .toObject()
                                  .value(QStringLiteral("info_cache"))
                                  .toObject();
    // info_cache keys are profile folder names, the same names the subfolder scan below looks up;
    // entries without a name are left out.
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        const QString name = it.value().toObject().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            names.insert(it.key(), name);
    }
    return names;
}

void AddChromiumProfiles(QList<TBrowserProfile> &profiles)
{
    // Every browser in the table is tried; a folder that does not exist has no Bookmarks file and
    // no subfolders, so it adds nothing.
    for (const auto &browser : kChromiumFamily) {
        const QString folder = ConfigFolder() + QLatin1Char('/') + QLatin1String(browser.folder);
        const QString title = QLatin1String(browser.title);
        // Opera keeps its one profile in the browser folder itself.
        if (QFileInfo(folder + QStringLiteral("/Bookmarks")).isFile())
            profiles.append({TBrowserProfile::Chromium, title, folder + QStringLiteral("/Bookmarks")});
        const QHash<QString, QString> names = ChromiumProfileNames(folder);
        // Subfolders in name order; each one holding a Bookmarks file is a profile, e.g. folder
        // "Default" without a Local State name gives "Chromium - Default".
        const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &profile : subfolders) {
            const QString file = folder + QLatin1Char('/') + profile + QStringLiteral("/Bookmarks");
            if (QFileInfo(file).isFile())
                profiles.append({TBrowserProfile::Chromium,
                                 title + QStringLiteral(" - ") + names.value(profile, profile), file});
        }
    }
}

void AddFirefoxProfiles(QList<TBrowserProfile> &profiles)
{
    const QString home = QDir::homePath();
    // The usual, configuration-folder, Snap and Flatpak places of Firefox's profiles.ini.
    const QStringList roots{
        home + QStringLiteral("/.mozilla/firefox"),
        ConfigFolder() + QStringLiteral("/mozilla/firefox"),
        home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
    // Canonical paths already listed, so a profile reached from two roots, through a symbolic link
    // or the same folder, is added once.
    QStringList seen;
    for (const QString &root : roots) {
        // A missing profiles.ini reads as no groups, so that root adds nothing.
        QSettings ini(root + QStringLiteral("/profiles.ini"), QSettings::IniFormat);
        QStringList groups = ini.childGroups();
        std::sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b; // Profile2 before Profile10
        });
        for (const QString &group : groups) {
            // Only Profile groups describe a profile; other groups are skipped.
            if (!group.startsWith(QLatin1String("Profile")))
                continue;
            ini.beginGroup(group);
            const QString path = ini.value(QStringLiteral("Path")).toString();
            // IsRelative defaults to 1, so a group without it is taken as relative to the root.
            const bool relative = ini.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
            const QString name = ini.value(QStringLiteral("Name"), path).toString();
            ini.endGroup();
            // Example: root ~/.mozilla/firefox, Path abc.default, relative, gives
            // ~/.mozilla/firefox/abc.default/places.sqlite.
            const QString file = QDir::cleanPath((relative ? root + QLatin1Char('/') : QString()) + path) +
                                 QStringLiteral("/places.sqlite");
            // canonicalFilePath is empty when the file does not exist, which drops profiles
            // without a places.sqlite.
            const QString canonical = QFileInfo(file).canonicalFilePath();
            // An empty Path would point at the root's own places.sqlite, so it is refused as well.
            if (path.isEmpty() || canonical.isEmpty() || seen.contains(canonical))
                continue;
            seen.append(canonical);
            profiles.append({TBrowserProfile::Firefox, QStringLiteral("Firefox - ") + name, file});
        }
    }
}

// A bookmark with the folders it lies in before its name; one saved without a name shows its
// address.
TBookmarkLink Link(const QStringList &folders, const QString &name, const QString &url)
{
    TBookmarkLink link;
    link.name = NameWithFolders(folders, name.trimmed().isEmpty() ? url : name);
    link.url = url;
    return link;
}

// The roots (bar, other, phone) name no folder of the user's.
bool WalkChromiumNode(const QJsonObject &node, int depth, QStringList folders, TBookmarkSource &source)
{
    // depth counts levels from a root; past the limit the error is set and the caller drops every
    // link read so far.
    if (depth > kMaxBookmarkDepth) {
        source.error = QStringLiteral("文件中的文件夹嵌套超过 %1 层，无法导入。").arg(kMaxBookmarkDepth);
        return false;
    }
    const QString type = node.value(QStringLiteral("type")).toString();
    // A root is depth 0 and adds no folder; a folder below adds its trimmed title only for its own
    // subtree, because folders is a copy per call. Other types are just descended into.
    if (type == QLatin1String("url"))
        source.links.append(Link(folders, node.value(QStringLiteral("name")).toString(),
                                 node.value(QStringLiteral("url")).toString()));
    else if (type == QLatin1String("folder") && depth > 0)
        folders.append(node.value(QStringLiteral("name")).toString().trimmed());
    // A node without children, such as a url, gives an empty array here.
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray()) {
        if (!WalkChromiumNode(child.toObject(), depth + 1, folders, source))
            return false;
    }
    return true;
}

// Deleters for unique_ptr, so the database and statement are released on every return;
// sqlite3_open_v2 may hand back a handle even when it fails, and that one is closed too.
struct TSqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct TStatementFinalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};

QString ColumnText(sqlite3_stmt *stmt, int column)
{
    // SQL NULL, such as a folder's url through the LEFT JOIN, gives a null pointer and so an empty
    // QString; the length is read after the text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

} // namespace

QList<TBrowserProfile> FindBrowserProfiles()
{
    QList<TBrowserProfile> profiles;
    // Chromium profiles come first, then Firefox ones, each in the order found.
    AddChromiumProfiles(profiles);
    AddFirefoxProfiles(profiles);
    return profiles;
}

TBookmarkSource ReadProfileBookmarks(const TBrowserProfile &profile, const TImportProgress &progress)
{
    // Any kind other than Chromium is read as Firefox.
    return profile.kind == TBrowserProfile::Chromium ? ReadChromiumBookmarks(profile.bookmarksFile, progress)
                                                     : ReadFirefoxBookmarks(profile.bookmarksFile, progress);
}

TBookmarkSource ReadChromiumBookmarks(const QString &file, const TImportProgress &progress)
{
    TBookmarkSource source;
    // The same size limit and error texts as for bookmark files.
    const auto bytes = ReadBookmarkBytes(file, source.error);
    if (!bytes)
        return source;
    // Progress is reported only here; parsing and the walk run without further checks.
    if (progress && !progress(0)) {
        source.cancelled = true;
        return source;
    }
    QJsonParseError parseError{};
    const QJsonObject roots =
        QJsonDocument::fromJson(*bytes, &parseError).object().value(QStringLiteral("roots")).toObject();
    // A parse failure and a document without roots end with the same message.
    if (parseError.error != QJsonParseError::NoError || roots.isEmpty()) {
        source.error = QStringLiteral("这不是 Chromium 的收藏夹文件。");
        return source;
    }
    // The bar first, then the other bookmarks, then those from the phone, as the browser lists them.
    for (const char *root : {"bookmark_bar", "other", "synced"}) {
        // A missing root is an empty object, which has no type and no children, so it adds
        // nothing.
        if (!WalkChromiumNode(roots.value(QLatin1String(root)).toObject(), 0, {}, source)) {
            // A depth error in any root discards the links of the roots before it too.
            source.links.clear();
            return source;
        }
    }
    return source;
}

TBookmarkSource ReadFirefoxBookmarks(const QString &placesFile, const TImportProgress &progress)
{
    TBookmarkSource source;
    const QString refused = QStringLiteral("无法读取 Firefox 的收藏夹：%1");
    // The running browser may hold the file locked, with its latest changes in the write-ahead log.
    QTemporaryDir copy;
    // QTemporaryDir removes the folder and both copies when the function returns.
    const QString copied = copy.path() + QStringLiteral("/places.sqlite");
    if (!copy.isValid() || !QFile::copy(placesFile, copied)) {
        source.error = refused.arg(QStringLiteral("无法复制文件。"));
        return source;
    }
    // The log is optional: when it cannot be copied, the copy just lacks the changes held only in
    // it. Its name must be the copy's name plus -wal for SQLite to find it.
    QFile::copy(placesFile + QStringLiteral("-wal"), copied + QStringLiteral("-wal"));

    sqlite3 *opened = nullptr;
    // Opened read-write on the copy, so SQLite can use the copied log and create the files it
    // needs beside it; the browser's own files are never opened.
    const int openResult =
        sqlite3_open_v2(QFile::encodeName(copied).constData(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, TSqliteCloser> db(opened);
    sqlite3_stmt *prepared = nullptr;
    // Folders and bookmarks in the order each folder lists them; the tag folders repeat bookmarks.
    const char *sql = "SELECT b.id, b.parent, b.type, b.title, p.url, b.guid FROM moz_bookmarks b "
                      "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position";
    // Since || stops at a failed open, sqlite3_errmsg reports whichever of the open or the prepare
    // failed.
    if (openResult != SQLITE_OK || sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr) != SQLITE_OK) {
        source.error = refused.arg(QString::fromUtf8(sqlite3_errmsg(db.get())));
        return source;
    }
    const std::unique_ptr<sqlite3_stmt, TStatementFinalizer> stmt(prepared);

    // One moz_bookmarks row; url is empty where no place is joined, as for folders.
    struct TEntry {
        qint64 id;
        int type;
        QString title;
        QString url;
    };
    // Children per parent id, each list in position order because of the query's ORDER BY.
    QHash<qint64, QList<TEntry>> children;
    qint64 root = -1;
    int step;
    while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const TEntry entry{sqlite3_column_int64(stmt.get(), 0), sqlite3_column_int(stmt.get(), 2),
                           ColumnText(stmt.get(), 3), ColumnText(stmt.get(), 4)};
        const qint64 parent = sqlite3_column_int64(stmt.get(), 1);
        const QString guid = ColumnText(stmt.get(), 5);
        // Dropping the tags folder leaves its subtree stored under its id but unreachable from the
        // root, so tagged bookmarks are not listed twice.
        if (guid == QLatin1String("tags________"))
            continue;
        // The root is a row with parent 0 or the root GUID; should several match, the last one
        // read wins.
        if (parent == 0 || guid == QLatin1String("root________"))
            root = entry.id;
        else
            children[parent].append(entry);
    }
    // An error while stepping, or no root row, counts as a file without bookmarks.
    if (step != SQLITE_DONE || root < 0) {
        source.error = refused.arg(QStringLiteral("文件中没有收藏夹。"));
        return source;
    }
    // 50 marks the rows as loaded; the walk that follows reports nothing more.
    if (progress && !progress(50)) {
        source.cancelled = true;
        return source;
    }

    // Depth-first in list order; a bookmark is type 1, a folder type 2. The roots (menu, toolbar,
    // other, mobile) name no folder of the user's.
    std::function<bool(qint64, int, const QStringList &)> walk = [&](qint64 folder, int depth,
                                                                     const QStringList &folders) {
        // depth counts from the root, so the limit works as in the Chromium walk.
        if (depth > kMaxBookmarkDepth) {
            source.error = QStringLiteral("文件中的文件夹嵌套超过 %1 层，无法导入。").arg(kMaxBookmarkDepth);
            return false;
        }
        // children.value gives an empty list for a folder without entries.
        for (const TEntry &entry : children.value(folder)) {
            // A bookmark without an address is skipped. A folder's children get its trimmed title
            // added, except the root's own children, which add none. Other types are passed over.
            if (entry.type == 1 && !entry.url.isEmpty())
                source.links.append(Link(folders, entry.title, entry.url));
            else if (entry.type == 2 &&
                     !walk(entry.id, depth + 1,
                           depth == 0 ? folders : folders + QStringList{entry.title.trimmed()}))
                return false;
        }
        return true;
    };
    // A depth error clears every link, so no partial tree reaches the caller.
    if (!walk(root, 0, {}))
        source.links.clear();
    return source;
}
