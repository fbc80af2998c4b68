/*
 * Installs the payload in stages: it compares free space with the unpacked size, notes which
 * missing folders it creates, extracts into a staging folder inside the target, renames each
 * staged entry into place, then writes a fresh record. The previous record decides which folders
 * stay listed as the installation's own and which old files are deleted. Cancel reaches only the
 * extraction; once MoveIntoPlace starts, it runs to the end.
 */
#include "setup/installation.h"

#include "common/global.h"
#include "common/qrn_function.h"
#include "setup/install_manifest.h"
#include "setup/payload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/statvfs.h>

namespace
{
// The user's favourites and history live here; a new installation over an old one keeps them.
const QString DataFile = QStringLiteral("dat/data.dat");
// Written by the browser into its own folder; it belongs to the installation.
const QString CacheFolder = QStringLiteral("cache");

bool IsPlainFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}
} // namespace

qint64 TInstallation::DiskFreeBytes(const QString &folder)
{
    QString existing = QFileInfo(folder).absoluteFilePath();
    // statvfs needs an existing path, so the walk climbs to the nearest existing folder; for
    // /home/u/new/app with only /home/u present, /home/u is queried.
    while (!QFileInfo(existing).isDir() && !QFileInfo(existing).isRoot())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs disk;
    if (statvfs(QFile::encodeName(existing).constData(), &disk) != 0)
        return -1;
    return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
}

TInstallation::TInstallation(const QString &installFolder, TFreeSpace freeSpace)
    : m_folder(WithTrailingSlash(installFolder)), m_freeSpace(std::move(freeSpace))
{
}

bool TInstallation::HasRoom(const TPayload &payload, QString *error) const
{
    const qint64 needed = payload.UnpackedSize();
    const qint64 free = m_freeSpace(m_folder);
    // Unknown sizes never block the install: a payload size of zero or less, or a free-space
    // result of -1, counts as room.
    if (needed <= 0 || free < 0 || free >= needed)
        return true;
    *error = QStringLiteral("磁盘空间不足：安装Lumetta需要%1，%2所在的磁盘只有%3可用。\n"
                            "请腾出磁盘空间或选择其他安装目录。")
                 .arg(FormatSize(needed), m_folder, FormatSize(free));
    return false;
}

bool TInstallation::InstallTree(const TPayload &payload, QString *error)
{
    if (!HasRoom(payload, error))
        return false;
    // The folders about to be made, innermost first, so a failure can take them away again.
    for (QString path = QDir::cleanPath(QFileInfo(m_folder).absoluteFilePath());
         !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); path = QFileInfo(path).absolutePath())
        m_madeFolders.append(path);
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("无法创建安装目录：") + m_folder;
        RemoveMadeFolders();
        return false;
    }
    // Links on the way to the folder (a linked home folder) are the user's own: the tree is
    // written below the folder's real path, where links inside the archive are still refused.
    m_folder = WithTrailingSlash(QFileInfo(m_folder).canonicalFilePath());
    bool installed = false;
    {
        // Staging inside the target folder keeps it on the same file system as the targets, which
        // std::rename needs. QTemporaryDir deletes whatever is left when this block ends, before
        // RemoveMadeFolders runs.
        QTemporaryDir staging(m_folder + QStringLiteral(".kestava-XXXXXX"));
        if (!staging.isValid())
            *error = QStringLiteral("无法写入安装目录：") + m_folder;
        else if (!payload.ExtractTo(staging.path(), error, &m_cancelled))
            *error = QStringLiteral("解压安装文件失败：") + *error;
        else
            installed = MoveIntoPlace(staging.path(), error);
    }
    if (!installed)
        RemoveMadeFolders();
    m_installed = installed;
    return installed;
}

void TInstallation::RemoveMadeFolders() const
{
    for (const QString &folder : m_madeFolders)
        QDir().rmdir(folder);
}

bool TInstallation::MoveIntoPlace(const QString &staging, QString *error)
{
    const std::optional<TInstallManifest> previous = TInstallManifest::Read(m_folder);

    const QDir stagingDir(staging);
    QStringList folders = {CacheFolder};
    QStringList files;
    QDirIterator it(staging, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = stagingDir.relativeFilePath(it.filePath());
        (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? folders : files).append(relative);
    }
    // Lexical order puts "a" before "a/b", so each parent exists before mkdir is called on its
    // child.
    folders.sort(); // parents before their children

    TInstallManifest manifest;
    if (previous)
        manifest.Folders = previous->Folders;
    for (const QString &folder : qAsConst(folders)) {
        const QFileInfo target(m_folder + folder);
        if (target.isDir() && !target.isSymLink())
            continue;
        if (target.exists() || target.isSymLink() || !QDir().mkdir(target.filePath())) {
            *error = QStringLiteral("无法创建目录：") + target.filePath();
            return false;
        }
        if (!manifest.Folders.contains(folder))
            manifest.Folders.append(folder);
    }
    for (const QString &file : qAsConst(files)) {
        const QString target = m_folder + file;
        // An existing plain data file is kept, and its staged copy is discarded with the staging
        // folder. The path is still recorded as part of the installation.
        if (file == DataFile && IsPlainFile(target)) {
            manifest.Files.append(file);
            continue;
        }
        if (QFileInfo(target).isDir() || std::rename(QFile::encodeName(stagingDir.filePath(file)).constData(),
                                                     QFile::encodeName(target).constData()) != 0) {
            *error = QStringLiteral("无法写入文件：") + target;
            return false;
        }
        manifest.Files.append(file);
    }
    if (previous) {
        const QSet<QString> current(manifest.Files.cbegin(), manifest.Files.cend());
        for (const QString &stale : previous->Files) {
            // Files the old record lists but the new tree lacks are deleted; a path that is now a
            // folder is left alone.
            if (!current.contains(stale) && !QFileInfo(m_folder + stale).isDir())
                QFile::remove(m_folder + stale);
        }
    }
    // Only folders that exist as real folders right now stay in the record.
    manifest.Folders.erase(
        std::remove_if(manifest.Folders.begin(), manifest.Folders.end(),
                       [this](const QString &folder) { return !QFileInfo(m_folder + folder).isDir(); }),
        manifest.Folders.end());
    if (!manifest.Write(m_folder)) {
        *error = QStringLiteral("无法写入安装记录：") + m_folder + TInstallManifest::FileName;
        return false;
    }
    return true;
}
