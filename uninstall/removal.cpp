/*
 * Uninstalls in three steps that share the record read once by the constructor: removing the
 * registration, deleting the listed files, then starting a detached shell script that removes the
 * folders. Each step does nothing when the record is missing or lacks either program entry. The
 * script sleeps first so the running uninstaller can end before its folder goes.
 */
#include "uninstall/removal.h"

#include "common/global.h"
#include "common/platform_integration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace
{
// A path as one single-quoted shell word.
QString ShellWord(const QString &path)
{
    QString word = path;
    // Each quote becomes '\'' (close, escaped quote, reopen), so a path a'b yields 'a'\''b'.
    word.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}
} // namespace

TRemoval::TRemoval(const QString &programFolder) : m_folder(WithTrailingSlash(programFolder))
{
    m_manifest = TInstallManifest::Read(m_folder);
    // A record without either program entry is dropped, so every later step becomes a no-op.
    if (m_manifest && (!m_manifest->Files.contains(QStringLiteral("Pelvane1")) ||
                       !m_manifest->Files.contains(QStringLiteral("Rodimel"))))
        m_manifest.reset();
}

void TRemoval::RemoveRegistration() const
{
    if (m_manifest)
        UnregisterAsDefaultBrowser(m_folder + QStringLiteral("Pelvane1"));
}

void TRemoval::RemoveFiles() const
{
    if (!m_manifest)
        return;
    for (const QString &file : m_manifest->Files) {
        const QFileInfo info(m_folder + file);
        // Symlinks, even to folders, are deleted as links; real folders are left for the script.
        if (!info.isDir() || info.isSymLink())
            QFile::remove(info.filePath());
    }
}

bool TRemoval::StartFolderRemoval() const
{
    if (!m_manifest)
        return false;
    QStringList script = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Removes the Lumetta installation folder once its uninstaller has ended."),
        QStringLiteral("sleep 2")};
    for (const QString &folder : m_manifest->Folders) {
        const QFileInfo info(m_folder + folder);
        // Only non-symlink folders that IsInside accepts get an rm -rf line.
        if (info.isDir() && !info.isSymLink() && TInstallManifest::IsInside(m_folder, folder))
            script << QStringLiteral("rm -rf -- ") + ShellWord(info.filePath());
    }
    script << QStringLiteral("rm -f -- ") + ShellWord(m_folder + TInstallManifest::FileName)
           << QStringLiteral("rmdir -- ") + ShellWord(m_folder);

    QTemporaryDir scriptFolder(GetTempFolder() + QStringLiteral("rodimel-XXXXXX"));
    if (!scriptFolder.isValid())
        return false;
    const QString scriptFile = scriptFolder.filePath(QStringLiteral("del.sh"));
    // The script deletes its own temporary folder as its last line.
    script << QStringLiteral("rm -rf -- ") + ShellWord(scriptFolder.path());
    QSaveFile file(scriptFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((script.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit() || !QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptFile}))
        return false;
    // Kept on success because the detached script still has to run from it.
    scriptFolder.setAutoRemove(false);
    return true;
}
