#include "browser/engines/profile_slot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
constexpr int kMaxSlots = 64;

QString SuffixOf(int number)
{
    return number == 1 ? QString() : QStringLiteral("-%1").arg(number);
}

// Another process's lock can be taken only once that process has ended.
std::unique_ptr<QLockFile> TryLock(const QString &file)
{
    auto lock = std::make_unique<QLockFile>(file);
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}
} // namespace

TProfileSlot::TProfileSlot(const QString &dataFolder, const QString &programFolder)
    : m_dataFolder(QDir(dataFolder).absolutePath() + QLatin1Char('/')),
      m_programFolder(QDir(programFolder).absolutePath() + QLatin1Char('/'))
{
    QDir().mkpath(m_dataFolder);
    for (int number = 1; number <= kMaxSlots; ++number) {
        // A clean end removes the file; one that is there yet can be taken names a process gone.
        const bool leftBehind = QFileInfo::exists(LockFile(number));
        if ((m_lock = TryLock(LockFile(number)))) {
            m_number = number;
            m_leftByEndedProcess = leftBehind;
            MoveOldCookieFile();
            return;
        }
    }
    // Every slot busy or the folder not writable: number 0, a process without stored data.
}

QString TProfileSlot::Suffix() const
{
    return m_number > 0 ? SuffixOf(m_number) : QString();
}

QString TProfileSlot::ChromiumFolder() const
{
    return m_number > 0 ? ChromiumFolder(m_number) : QString();
}

QString TProfileSlot::IeFolder() const
{
    return m_number > 0 ? IeFolder(m_number) : QString();
}

QString TProfileSlot::IeCookieFile() const
{
    return m_number > 0 ? IeCookieFile(m_number) : QString();
}

// The cookie file used to lie beside the data file; the engine's process now sees only a folder
// of its own.
void TProfileSlot::MoveOldCookieFile() const
{
    const QString old = m_dataFolder + QStringLiteral("ie_cookies%1.txt").arg(SuffixOf(m_number));
    if (QFileInfo::exists(old) && !QFileInfo::exists(IeCookieFile()) && QDir().mkpath(IeFolder()))
        QFile::rename(old, IeCookieFile());
}

void TProfileSlot::ClearFreeSlots() const
{
    for (int number = 1; number <= kMaxSlots; ++number) {
        const QString chromium = ChromiumFolder(number);
        const QString ie = IeFolder(number);
        if (number == m_number || (!QFileInfo::exists(chromium) && !QFileInfo::exists(ie)))
            continue;
        if (const auto held = TryLock(LockFile(number))) {
            QDir(ie).removeRecursively();
            QDir(chromium).removeRecursively();
        }
    }
}

QList<int> TProfileSlot::RunningSlots() const
{
    QList<int> running;
    for (int number = 1; number <= kMaxSlots; ++number) {
        // A slot that can be taken has no process; taking it for a moment changes nothing.
        if (number != m_number && QFileInfo::exists(LockFile(number)) && !TryLock(LockFile(number)))
            running.append(number);
    }
    return running;
}

QString TProfileSlot::LockFile(int number) const
{
    return m_dataFolder + QStringLiteral("profile%1.lock").arg(SuffixOf(number));
}

QString TProfileSlot::ChromiumFolder(int number) const
{
    return m_programFolder + QStringLiteral("cache%1/").arg(SuffixOf(number));
}

QString TProfileSlot::IeFolder(int number) const
{
    return m_dataFolder + QStringLiteral("ie%1/").arg(SuffixOf(number));
}

QString TProfileSlot::IeCookieFile(int number) const
{
    return IeFolder(number) + QStringLiteral("ie_cookies.txt");
}
