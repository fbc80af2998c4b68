#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// True while a descriptor of this process is open on the file: a download thread holds its
// target from the start of an attempt to its end, so once it lets go it posts nothing more.
inline bool isOpenInThisProcess(const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(descriptor)).symLinkTarget() == wanted)
            return true;
    }
    return false;
}
