/*
 * Reads and writes the installation record: a header line, then one line per entry, "D " or "F "
 * followed by a path relative to the installation folder. Read rejects the whole record when any
 * entry is malformed or fails IsInside, so a caller gets every entry or none. Write goes through
 * QSaveFile, so the old record stays until commit succeeds.
 */
#include "setup/install_manifest.h"

#include "common/global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString TInstallManifest::FileName = QStringLiteral(".lumetta-installation");

namespace
{
const QByteArray Header = "Lumetta installation 1";

// Refuses empty, absolute and backslashed paths, and any empty, "." or ".." segment; "a//b" and
// "a/" fail because split yields an empty segment.
bool IsCleanRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}
} // namespace

bool TInstallManifest::IsInside(const QString &folder, const QString &relativePath)
{
    if (!IsCleanRelative(relativePath))
        return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // Every folder on the way must be a real folder, not a link to somewhere else.
    QString path = root;
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    // Only the parents are checked: for "bin/app" just root/bin is tested. A parent that does not
    // exist yet passes; one that is a link or a plain file fails.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return false;
    }
    return true;
}

std::optional<TInstallManifest> TInstallManifest::Read(const QString &folder)
{
    QFile file(WithTrailingSlash(folder) + FileName);
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The empty piece after the final newline, like any blank line, is skipped below.
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != Header)
        return std::nullopt;
    TInstallManifest manifest;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const QString path = QString::fromUtf8(line.mid(2));
        if (line.size() < 3 || line.at(1) != ' ' || !IsInside(folder, path))
            return std::nullopt;
        if (line.at(0) == 'F')
            manifest.Files.append(path);
        else if (line.at(0) == 'D')
            manifest.Folders.append(path);
        else
            return std::nullopt;
    }
    return manifest;
}

bool TInstallManifest::Write(const QString &folder) const
{
    QSaveFile file(WithTrailingSlash(folder) + FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = Header + '\n';
    for (const QString &path : Folders)
        text += "D " + path.toUtf8() + '\n';
    for (const QString &path : Files)
        text += "F " + path.toUtf8() + '\n';
    file.write(text);
    return file.commit();
}
