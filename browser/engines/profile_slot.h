#pragma once

#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

// The engines' on-disk storage (Chromium's cookies, site data and cache; the compatibility
// engine's cookie file) belongs to one running browser process at a time. The first process
// takes slot 1; a process started while it runs (a new window) takes the next free slot, each
// with storage of its own that is kept for the next process to take that slot. A lock file per
// slot, released when the process ends however it ends, tells which slots are in use.
class TProfileSlot
{
public:
    // Takes the first free slot. Its lock and the compatibility engine's cookie file live in
    // dataFolder, Chromium's storage below programFolder.
    TProfileSlot(const QString &dataFolder, const QString &programFolder);

    // 0 when no slot could be taken: the process must then keep nothing on disk.
    int Number() const { return m_number; }
    // "" for slot 1, "-N" for slot N: appended to the names of the slot's folders and files.
    QString Suffix() const;
    // Where this process's engines keep their data; empty for slot 0.
    QString ChromiumFolder() const;
    // The compatibility engine's own folder (its cookie file, icon database): all its process sees
    // of the user's files.
    QString IeFolder() const;
    QString IeCookieFile() const;

    // Deletes the stored engine data of every other slot that no process holds. Each such slot is
    // held while its data goes, so a process starting meanwhile takes another one; the slots of
    // running processes keep theirs.
    void ClearFreeSlots() const;
    // The slots other processes hold now.
    QList<int> RunningSlots() const;
    // True when the slot's lock was still there from a process that ended without releasing it:
    // the last browser of this slot crashed or was killed.
    bool LeftByEndedProcess() const { return m_leftByEndedProcess; }

private:
    QString LockFile(int number) const;
    QString ChromiumFolder(int number) const;
    QString IeFolder(int number) const;
    QString IeCookieFile(int number) const;
    void MoveOldCookieFile() const;

    QString m_dataFolder;
    QString m_programFolder;
    int m_number = 0;
    bool m_leftByEndedProcess = false;
    std::unique_ptr<QLockFile> m_lock;
};
