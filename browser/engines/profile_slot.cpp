#include "browser/engines/profile_slot.h"

#include <QDir>

namespace
{
constexpr int kMaxSlots = 64;
}

TProfileSlot::TProfileSlot(const QString &lockFolder)
{
    QDir().mkpath(lockFolder);
    for (int number = 1; number <= kMaxSlots; ++number) {
        const QString suffix = number == 1 ? QString() : QStringLiteral("-%1").arg(number);
        auto lock = std::make_unique<QLockFile>(
            QDir(lockFolder).filePath(QStringLiteral("profile%1.lock").arg(suffix)));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_number = number;
            m_lock = std::move(lock);
            return;
        }
    }
    // Every slot busy or the folder not writable: number 0, a process without stored data.
}

QString TProfileSlot::Suffix() const
{
    return m_number == 1 ? QString() : QStringLiteral("-%1").arg(m_number);
}
