#pragma once

#include <QString>
#include <QStringList>

// The programs carry one font for Chinese text ("fonts/wqy-microhei.ttc" beside them) for
// desktops that have none; every interface text is Chinese.

QString CarriedChineseFontFile(const QString &programFolder);
// The font file to add: the carried one when `systemChineseFamilies` (the desktop's fonts that
// write Simplified Chinese) is empty and the file is there; otherwise empty.
QString ChineseFontToAdd(const QStringList &systemChineseFamilies, const QString &programFolder);
// Adds the font file to this process and makes it stand in for the Chinese families the
// windows ask for; its family, or empty when the file is no font.
QString AddChineseFont(const QString &fontFile);
// Adds the carried font when the desktop has no Chinese font (needs the application object);
// the family added, or empty when none was needed or possible.
QString UseCarriedChineseFontIfNeeded(const QString &programFolder);
