#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

class TPayload;

// Lays the installation tree into a folder. Nothing of the new tree is moved into the folder
// before the whole payload has been extracted beside it, so a damaged payload leaves the
// folder as it was.
class TInstallation
{
public:
    explicit TInstallation(const QString &installFolder);

    // Extracts the payload into a private staging folder inside the installation folder, then
    // moves every file into place (replacing files of an earlier installation, keeping its data
    // file), removes files the earlier installation had and this one has not, and writes the
    // installation record. False, with `error` set, when any of that fails.
    bool InstallTree(const TPayload &payload, QString *error);
    // True once the tree is in place and recorded.
    bool Installed() const { return m_installed; }
    // Removes the staging folder of an installation still running (the window was closed).
    void RemoveStaging();

private:
    bool MoveIntoPlace(const QString &staging, QString *error);

    QString m_folder;
    QMutex m_stagingLock;
    QString m_staging;
    std::atomic<bool> m_installed{false};
};
