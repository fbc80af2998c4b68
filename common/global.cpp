/*
 * Holds the process-wide folder strings and builds the user's special folders from Qt's standard
 * locations. Each result passes through WithTrailingSlash, so callers can append a file name
 * directly. PrepareDownloadFolder also creates its folder and returns empty when that fails.
 */
#include "common/global.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramFolder;
QString ProductDataFolder;
QString TempFolder;
QString DownloadFolder;

// An empty folder stays empty, so a failed lookup never turns into the root "/"; "a/b" becomes
// "a/b/".
QString WithTrailingSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString GetLocalAppDataFolder()
{
    return WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString GetProgramFilesFolder()
{
    return WithTrailingSlash(QDir::homePath()) + QStringLiteral(".local/opt/");
}

QString GetProgramsFolder()
{
    return WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QString GetDesktopFolder()
{
    return WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString GetTempFolder()
{
    return WithTrailingSlash(QDir::tempPath());
}

QString GetShortPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Cleaning drops a trailing slash, so it is put back when the input had one: a relative
    // "x/../y/" becomes "<current folder>/y/".
    return path.endsWith(QLatin1Char('/')) ? WithTrailingSlash(clean) : clean;
}

QString PrepareDownloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString folder = WithTrailingSlash(downloads) + QStringLiteral("Lumetta下载/");
    return QDir().mkpath(folder) ? folder : QString();
}
