/*
 * Registers the browser with the desktop by writing a desktop entry into the applications folder
 * and editing the user's mimeapps.list line by line. Files are read into line lists by ReadLines,
 * changed in memory and written back whole through QSaveFile, so a failed write leaves the old
 * file. Lines are recognised only by section headers and "key=value" keys, and every other line is
 * carried over unchanged. Unregistering first compares the entry's Exec line with the one this
 * executable would write.
 */
#include "common/platform_integration.h"

#include "common/global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace
{

const QString DesktopId = QStringLiteral("Quorinza.desktop");
const QString DefaultsSection = QStringLiteral("[Default Applications]");
const QStringList HandledSchemes = {QStringLiteral("x-scheme-handler/http"),
                                    QStringLiteral("x-scheme-handler/https")};

QString ConfigFolder()
{
    return WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString MimeAppsFile()
{
    return ConfigFolder() + QStringLiteral("mimeapps.list");
}

// Any bracketed header counts, so "[Added Associations]" also ends the defaults section for the
// scans below.
bool IsSectionHeader(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The key of a "key=value" line; empty for comments, blank lines and section headers.
QString EntryKey(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || IsSectionHeader(trimmed))
        return QString();
    // A line without "=" gives indexOf -1, and left(-1) returns the whole text, so such a line
    // becomes its own key.
    return trimmed.left(trimmed.indexOf(QLatin1Char('='))).trimmed();
}

QString EntryValue(const QString &line)
{
    const int equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.mid(equals + 1).trimmed();
}

// The lines of a text file without their line ends (none for a missing file); nothing when the
// file exists but cannot be read, so it is never replaced by a file that lost its lines.
std::optional<QStringList> ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // Only one final line end is dropped: "a\n" gives ["a"], "a\n\n" gives ["a", ""], and
    // WriteLines adds the single "\n" back.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void WriteLines(const QString &path, const QStringList &lines)
{
    // Creates the config or applications folder for a first registration; write errors are
    // ignored, and an uncommitted QSaveFile leaves the old file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.commit();
}

void WriteDesktopEntry(const QString &exePath)
{
    WriteLines(GetProgramsFolder() + DesktopId,
               {
                   QStringLiteral("[Desktop Entry]"),
                   QStringLiteral("Type=Application"),
                   QStringLiteral("Name=Lumetta"),
                   QStringLiteral("Exec=") + DesktopExecLine(exePath, true),
                   QStringLiteral("MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;"),
                   QStringLiteral("Categories=Network;WebBrowser;"),
                   QStringLiteral("Terminal=false"),
               });
}

// Sets both scheme handlers to our desktop id in every [Default Applications] section, adding
// the missing ones (or the section) at its end; all other lines stay as they are.
void WriteDefaultHandlers()
{
    const std::optional<QStringList> existing = ReadLines(MimeAppsFile());
    if (!existing)
        return;
    QStringList lines = *existing;
    QStringList missing = HandledSchemes;
    bool inSection = false;
    // Ends as the line after the last key found in any defaults section, or just after the first
    // defaults header when no section holds keys.
    int insertAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (IsSectionHeader(lines.at(i))) {
            inSection = lines.at(i).trimmed() == DefaultsSection;
            if (inSection && insertAt < 0)
                insertAt = i + 1;
            continue;
        }
        const QString key = EntryKey(lines.at(i));
        if (!inSection || key.isEmpty())
            continue;
        if (HandledSchemes.contains(key)) {
            // The whole value is replaced, so "x-scheme-handler/http=a.desktop;b.desktop" becomes
            // "x-scheme-handler/http=Quorinza.desktop".
            lines[i] = key + QLatin1Char('=') + DesktopId;
            missing.removeAll(key);
        }
        if (insertAt <= i)
            insertAt = i + 1;
    }
    // With no defaults section, one is appended, after a blank separator line when the file's last
    // line is not blank.
    if (insertAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(DefaultsSection);
        insertAt = lines.size();
    }
    for (const QString &key : qAsConst(missing))
        lines.insert(insertAt++, key + QLatin1Char('=') + DesktopId);
    WriteLines(MimeAppsFile(), lines);
}

// Drops our desktop id from every list in the file (the lines that named only it go); other
// programs' ids and every other line stay.
void RemoveFromMimeApps()
{
    const std::optional<QStringList> existing = ReadLines(MimeAppsFile());
    // A missing or empty file names nothing to drop, and no file is created.
    if (!existing || existing->isEmpty())
        return;
    QStringList lines;
    bool changed = false;
    for (const QString &line : *existing) {
        const QString key = EntryKey(line);
        QStringList ids = EntryValue(line).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Comments, headers and lines that do not list our id are copied as they are.
        if (key.isEmpty() || ids.removeAll(DesktopId) == 0) {
            lines.append(line);
            continue;
        }
        changed = true;
        if (!ids.isEmpty())
            lines.append(key + QLatin1Char('=') + ids.join(QLatin1Char(';')) +
                         (EntryValue(line).endsWith(QLatin1Char(';')) ? QStringLiteral(";") : QString()));
    }
    // Nothing is written when no line named our id.
    if (changed)
        WriteLines(MimeAppsFile(), lines);
}

} // namespace

// Escapes twice. The loop applies the rules for a quoted Exec argument, backslash-escaping '"',
// '`', '$' and '\' and doubling '%' so it is not read as a field code. The replacements below then
// apply the desktop-entry string escaping. A path a$b ends up in the file as "a\\$b".
QString DesktopExecLine(const QString &exePath, bool withAddress)
{
    QString quoted;
    for (const QChar c : exePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    QString value = QLatin1Char('"') + quoted + QLatin1Char('"');
    if (withAddress)
        value += QStringLiteral(" %u");
    // Runs after the loop so the backslashes it added are doubled as well; newlines, carriage
    // returns and tabs become escape sequences.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return value;
}

QString GetDefaultBrowserProgId()
{
    bool inSection = false;
    // An unreadable file is treated as empty, and only the http handler is consulted.
    for (const QString &line : ReadLines(MimeAppsFile()).value_or(QStringList())) {
        if (IsSectionHeader(line)) {
            inSection = line.trimmed() == DefaultsSection;
        } else if (inSection && EntryKey(line) == HandledSchemes.first()) {
            // The value may list several desktop ids; the first one is the default.
            const QStringList ids = EntryValue(line).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            QString id = ids.isEmpty() ? QString() : ids.first().trimmed();
            // Eight is the length of ".desktop": "Quorinza.desktop" becomes "Quorinza".
            if (id.endsWith(QLatin1String(".desktop")))
                id.chop(8);
            return id;
        }
    }
    return QString();
}

void RegisterAsDefaultBrowser(const QString &exePath)
{
    WriteDesktopEntry(exePath);
    WriteDefaultHandlers();
}

void UnregisterAsDefaultBrowser(const QString &exePath)
{
    const QString entry = GetProgramsFolder() + DesktopId;
    // An unreadable entry leaves both files untouched.
    const std::optional<QStringList> lines = ReadLines(entry);
    if (!lines)
        return;
    // The entry of another installation of the browser keeps its registration.
    const QString ours = QStringLiteral("Exec=") + DesktopExecLine(exePath, true);
    // A missing or empty entry reads as no lines and still clears mimeapps.list, so a leftover
    // association goes too.
    if (!lines->isEmpty() && !lines->contains(ours))
        return;
    RemoveFromMimeApps();
    QFile::remove(entry);
}

void SetBrowserEmulation(const QString &exeName)
{
    // Only the file name is used as the key, so "/opt/x/app" is recorded under "app"; a path
    // ending in "/" has no name and is skipped.
    const QString name = QFileInfo(exeName).fileName();
    if (name.isEmpty())
        return;
    QSettings settings(ProgramSettingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("FeatureControl/FEATURE_BROWSER_EMULATION/") + name, 9999);
    // Writes the value to the file now rather than when the QSettings object is destroyed.
    settings.sync();
}

QString ProgramSettingsFile()
{
    return ConfigFolder() + QStringLiteral("Quorinza/Pelvane1.ini");
}

QStringList GetMozillaPluginPaths()
{
    return {};
}
