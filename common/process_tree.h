#pragma once

// The processes below a process and their memory, found through /proc.

#include <QByteArray>
#include <QDir>
#include <QFile>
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

// The sum of the fields of one process's memory summary (/proc/<pid>/smaps_rollup) named in
// `fields`, in KiB.
inline qint64 RollupKiB(qint64 pid, const QList<QByteArray> &fields)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && fields.contains(line.left(colon)))
            total += line.mid(colon + 1).trimmed().split(' ').first().toLongLong();
    }
    return total;
}

// The private memory (pages no other process maps) of `root` and all its descendants, in KiB.
inline qint64 ProcessTreePrivateKiB(qint64 root)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root))
        total += RollupKiB(pid, {"Private_Clean", "Private_Dirty"});
    return total;
}
