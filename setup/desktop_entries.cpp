#include "setup/desktop_entries.h"

#include "common/global.h"
#include "common/platform_integration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace
{
const QString FavouritesSchema = QStringLiteral("org.gnome.shell");
const QString FavouritesKey = QStringLiteral("favorite-apps");
constexpr int GsettingsWaitMs = 3000;

// Runs gsettings with the arguments; its output, or nothing when it is missing or fails.
std::optional<QString> Gsettings(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(GsettingsWaitMs)) {
        process.kill();
        process.waitForFinished(GsettingsWaitMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

QString StartMenuFolder()
{
    return GetProgramsFolder() + QStringLiteral("Lumetta/");
}

QString DesktopLinkFile()
{
    return GetDesktopFolder() + QStringLiteral("Lumetta.desktop");
}

QString MenuLinkFile()
{
    return StartMenuFolder() + QStringLiteral("Lumetta.desktop");
}

QString UninstallLinkFile()
{
    return StartMenuFolder() + QStringLiteral("卸载Lumetta.desktop");
}

QString MenuDesktopId()
{
    return QStringLiteral("Lumetta-Lumetta.desktop");
}

bool CreateShortcut(const QString &linkFile, const QString &target, const QString &name, const QString &icon)
{
    QSaveFile file(linkFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + name,
        QStringLiteral("Exec=") + DesktopExecLine(target, false),
        QStringLiteral("Path=") + QFileInfo(target).absolutePath(),
        QStringLiteral("Icon=") + icon,
        QStringLiteral("Terminal=false"),
    };
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        return false;
    // Desktops start only entries that are marked executable.
    QFile::setPermissions(linkFile, QFile::permissions(linkFile) | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

void RemoveShortcuts()
{
    QFile::remove(DesktopLinkFile());
    QFile::remove(MenuLinkFile());
    QFile::remove(UninstallLinkFile());
    QDir().rmdir(StartMenuFolder());
}

void SetTaskbarPinned(const QString &desktopId, bool pinned)
{
    const std::optional<QString> current =
        Gsettings({QStringLiteral("get"), FavouritesSchema, FavouritesKey});
    if (!current)
        return;
    // The value is a GVariant string array: ['a.desktop', 'b.desktop'] (or @as [] when empty).
    QStringList ids;
    const QRegularExpression item(QStringLiteral("'([^']*)'"));
    for (auto it = item.globalMatch(*current); it.hasNext();)
        ids.append(it.next().captured(1));
    if (ids.contains(desktopId) == pinned)
        return;
    if (pinned)
        ids.append(desktopId);
    else
        ids.removeAll(desktopId);
    QStringList quoted;
    for (const QString &id : qAsConst(ids))
        quoted.append(QLatin1Char('\'') + id + QLatin1Char('\''));
    Gsettings({QStringLiteral("set"), FavouritesSchema, FavouritesKey,
               QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']')});
}
