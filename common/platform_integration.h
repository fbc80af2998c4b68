#pragma once

#include <QString>
#include <QStringList>

// How the browser registers itself with the desktop (freedesktop desktop entries and
// mimeapps.list) and keeps its integration values. Every function swallows its errors.

// Desktop id of the current default web browser without ".desktop" ("Quorinza" when it is
// this program), or empty when none is set.
QString GetDefaultBrowserProgId();
// Writes the desktop entry "Quorinza.desktop" that starts exePath with the address, and makes
// it the handler of http and https addresses.
void RegisterAsDefaultBrowser(const QString &exePath);
// Undoes RegisterAsDefaultBrowser for exePath: drops "Quorinza.desktop" from mimeapps.list
// (only that id; the lines that named nothing else go) and removes the entry. Nothing changes
// when the entry starts another copy of the browser.
void UnregisterAsDefaultBrowser(const QString &exePath);
// The Exec value of a desktop entry that starts exePath (quoted and escaped as desktop entries
// require), followed by the address field code when withAddress is set.
QString DesktopExecLine(const QString &exePath, bool withAddress);
// Records the engine emulation value 9999 for the executable in the program's settings file.
void SetBrowserEmulation(const QString &exeName);
// Plug-in folders announced by other programs: this platform has none.
QStringList GetMozillaPluginPaths();

// The program's own settings file (values a user or packager may change without rebuilding).
QString ProgramSettingsFile();
