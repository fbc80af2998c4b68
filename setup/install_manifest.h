#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The record an installation keeps of itself in its folder: the files it placed and the folders
// it created (removed whole by the uninstaller, with what the browser later wrote into them).
// Only a folder holding a valid record is treated as an installation.
struct TInstallManifest {
    static const QString FileName; // in the installation folder

    QStringList Files;   // relative paths, "/"-separated
    QStringList Folders; // relative paths of folders that belong to the installation alone

    // The record of `folder`, or nothing when there is none or it is not a valid one (unknown
    // header, an absolute path, "..", or an entry that leaves the folder through a link).
    static std::optional<TInstallManifest> Read(const QString &folder);
    bool Write(const QString &folder) const;
    // True when the relative path stays inside `folder` (no link on its way out of it).
    static bool IsInside(const QString &folder, const QString &relativePath);
};
