#pragma once

// The processes below a process and their memory, found through /proc.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <map>

#include <unistd.h>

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

// The private memory of `root` and all its descendants, in KiB: resident pages that are not
// backed by a file (statm's resident less shared), cheap enough to read often.
inline qint64 ProcessTreePrivateKiB(qint64 root)
{
    const qint64 pageKiB = sysconf(_SC_PAGESIZE) / 1024;
    qint64 total = 0;
    for (const qint64 pid : processTree(root)) {
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!statm.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pages = statm.readAll().split(' ');
        if (pages.size() > 2)
            total += (pages[1].toLongLong() - pages[2].toLongLong()) * pageKiB;
    }
    return total;
}
