#include "setup/installation.h"

#include "common/global.h"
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

TInstallation::TInstallation(const QString &installFolder) : m_folder(WithTrailingSlash(installFolder))
{
}

bool TInstallation::InstallTree(const TPayload &payload, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("无法创建安装目录：") + m_folder;
        return false;
    }
    QTemporaryDir staging(m_folder + QStringLiteral(".kestava-XXXXXX"));
    if (!staging.isValid()) {
        *error = QStringLiteral("无法写入安装目录：") + m_folder;
        return false;
    }
    {
        QMutexLocker lock(&m_stagingLock);
        m_staging = staging.path();
    }
    bool installed = payload.ExtractTo(staging.path(), error);
    if (installed)
        installed = MoveIntoPlace(staging.path(), error);
    else
        *error = QStringLiteral("解压安装文件失败：") + *error;
    {
        QMutexLocker lock(&m_stagingLock);
        m_staging.clear();
    }
    m_installed = installed;
    return installed;
}

void TInstallation::RemoveStaging()
{
    QMutexLocker lock(&m_stagingLock);
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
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
            if (!current.contains(stale) && !QFileInfo(m_folder + stale).isDir())
                QFile::remove(m_folder + stale);
        }
    }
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
