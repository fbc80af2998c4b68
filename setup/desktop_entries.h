#pragma once

#include <QString>

// The product's entries on the desktop and in the applications menu (freedesktop desktop
// entries), and its place among the desktop's favourite applications.

// The menu folder "Lumetta/" under the applications folder.
QString StartMenuFolder();
// "Lumetta.desktop" on the desktop; in the menu folder, the browser's entry and the
// uninstaller's entry "卸载Lumetta.desktop".
QString DesktopLinkFile();
QString MenuLinkFile();
QString UninstallLinkFile();
// Desktop id of the menu entry ("Lumetta-Lumetta.desktop", as menus name files in subfolders).
QString MenuDesktopId();

// Writes an executable desktop entry `linkFile` named `name`, showing the theme icon `icon`,
// that starts `target` in its own folder; true when the file was written.
bool CreateShortcut(const QString &linkFile, const QString &target, const QString &name, const QString &icon);
// Removes the three entries and then the menu folder if nothing else is left in it.
void RemoveShortcuts();

// Adds the entry to, or removes it from, the favourite applications of a GNOME-like desktop
// (the taskbar's pinned programs) through gsettings; nothing happens without it. Errors are ignored.
void SetTaskbarPinned(const QString &desktopId, bool pinned);
