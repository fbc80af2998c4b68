#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TPayload;

// Lays the installation tree into a folder. Nothing of the new tree is moved into the folder
// before the whole payload has been extracted beside it, so a damaged payload, a full disk or
// a cancel leaves the folder as it was, and the folders made for it are removed again.
class TInstallation
{
public:
    // Free bytes for a new file in `folder` or, when it does not exist yet, in its nearest
    // existing parent; -1 when that cannot be read.
    using TFreeSpace = std::function<qint64(const QString &folder)>;
    static qint64 DiskFreeBytes(const QString &folder);

    explicit TInstallation(const QString &installFolder, TFreeSpace freeSpace = DiskFreeBytes);

    // Checks that the disk has room for the unpacked tree, extracts the payload into a private
    // staging folder inside the installation folder, then moves every file into place
    // (replacing files of an earlier installation, keeping its data file), removes files the
    // earlier installation had and this one has not, and writes the installation record.
    // False, with `error` set, when any of that fails.
    bool InstallTree(const TPayload &payload, QString *error);
    // Stops an extraction in progress (from any thread); once the files are being moved into
    // place, the move and its record are finished.
    void Cancel() { m_cancelled = true; }
    // The installation folder; once the tree is being installed, its real path (no links).
    QString Folder() const { return m_folder; }
    // True once the tree is in place and recorded.
    bool Installed() const { return m_installed; }

private:
    bool HasRoom(const TPayload &payload, QString *error) const;
    bool MoveIntoPlace(const QString &staging, QString *error);
    // Removes the folders this installation made, when they are empty.
    void RemoveMadeFolders() const;

    QString m_folder;
    TFreeSpace m_freeSpace;
    QStringList m_madeFolders; // innermost first
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_installed{false};
};
