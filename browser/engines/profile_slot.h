#pragma once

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
    // Takes the first free slot whose lock lives in lockFolder.
    explicit TProfileSlot(const QString &lockFolder);

    // 0 when no slot could be taken: the process then keeps nothing on disk.
    int Number() const { return m_number; }
    // "" for slot 1, "-N" for slot N: appended to the names of the slot's folders and files.
    QString Suffix() const;

private:
    int m_number = 0;
    std::unique_ptr<QLockFile> m_lock;
};
