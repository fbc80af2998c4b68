#pragma once

#include "common/process_tree.h"

#include <QFileInfo>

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
