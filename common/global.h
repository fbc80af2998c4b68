#pragma once

#include <QString>

// Process-wide folders, each ending with "/". Set once at start-up by each program.
extern QString ProgramFolder;     // folder of the running executable
extern QString ProductDataFolder; // per-user data (favicons, service logo)
extern QString TempFolder;        // the system temporary folder
extern QString DownloadFolder;    // default download folder of the browser; empty when it cannot be made

// The current user's special folders, each with a trailing "/".
QString GetLocalAppDataFolder(); // $XDG_DATA_HOME
QString GetProgramFilesFolder(); // per-user install root, ~/.local/opt/
QString GetProgramsFolder();     // start-menu folder: $XDG_DATA_HOME/applications/
QString GetDesktopFolder();
QString GetTempFolder();
// Linux has no short names; the path is only made absolute and clean.
QString GetShortPath(const QString &path);

// The browser's default download folder ("<downloads>/Lumetta下载/"), created when missing;
// empty when it cannot be created.
QString PrepareDownloadFolder();
// Adds a trailing "/" when missing (empty stays empty).
QString WithTrailingSlash(const QString &folder);
