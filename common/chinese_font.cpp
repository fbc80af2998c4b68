#include "common/chinese_font.h"

#include "common/global.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

QString CarriedChineseFontFile(const QString &programFolder)
{
    return WithTrailingSlash(programFolder) + QStringLiteral("fonts/wqy-microhei.ttc");
}

QString ChineseFontToAdd(const QStringList &systemChineseFamilies, const QString &programFolder)
{
    const QString file = CarriedChineseFontFile(programFolder);
    return systemChineseFamilies.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

QString AddChineseFont(const QString &fontFile)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QString();
    // Glyphs missing from the interface font fall back to it through fontconfig; the family
    // the windows name for Chinese text maps to it directly.
    QFont::insertSubstitution(QStringLiteral("SimSun"), families.first());
    return families.first();
}

QString UseCarriedChineseFontIfNeeded(const QString &programFolder)
{
    const QString file =
        ChineseFontToAdd(QFontDatabase().families(QFontDatabase::SimplifiedChinese), programFolder);
    return file.isEmpty() ? QString() : AddChineseFont(file);
}
