#pragma once

// The processes a process started, found through /proc.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// The parent of a process; 0 when it is gone.
inline qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

inline QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

// Every process below pid, at any depth.
inline QList<qint64> descendantsOf(qint64 pid)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        for (qint64 up = parentOf(candidate); up > 1; up = parentOf(up)) {
            if (up == pid) {
                found << candidate;
                break;
            }
        }
    }
    return found;
}

// The first process below pid with this name, or 0.
inline qint64 descendantNamed(qint64 pid, const QString &name)
{
    for (const qint64 candidate : descendantsOf(pid)) {
        if (processName(candidate) == name)
            return candidate;
    }
    return 0;
}
