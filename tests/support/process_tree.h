#pragma once

// The processes below a process, found through /proc.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <map>

// Every process's parent.
inline std::map<qint64, qint64> parentsOfAllProcesses()
{
    std::map<qint64, qint64> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf[pid] = fields[1].toLongLong();
    }
    return parentOf;
}

// `root` and all its descendants.
inline QList<qint64> processTree(qint64 root)
{
    const std::map<qint64, qint64> parentOf = parentsOfAllProcesses();
    QList<qint64> tree;
    for (const auto &entry : parentOf) {
        for (qint64 p = entry.first; p > 1;) {
            if (p == root) {
                tree.append(entry.first);
                break;
            }
            const auto up = parentOf.find(p);
            p = up == parentOf.end() ? 0 : up->second;
        }
    }
    return tree;
}

// The first process below pid with this name (as /proc shows it), or 0.
inline qint64 descendantNamed(qint64 pid, const QString &name)
{
    for (const qint64 candidate : processTree(pid)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(candidate));
        if (candidate != pid && comm.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(comm.readAll()).trimmed() == name)
            return candidate;
    }
    return 0;
}

// The mount namespace a process lives in ("mnt:[...]"), or empty.
inline QString mountNamespaceOf(qint64 pid)
{
    // The link's target is no path; QFileInfo puts the link's folder before it.
    return QFileInfo(QStringLiteral("/proc/%1/ns/mnt").arg(pid))
        .symLinkTarget()
        .section(QLatin1Char('/'), -1);
}
