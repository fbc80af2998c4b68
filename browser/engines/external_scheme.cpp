/*
 * Sorts addresses into those the engines show themselves and those meant for another program, and
 * asks the user before handing one of the latter to the desktop.
 */
#include "browser/engines/external_scheme.h"

#include "common/message_box.h"
#include "common/qrn_const.h"

#include <QStringList>
#include <QUrl>

bool IsWebScheme(const QUrl &url)
{
    static const QStringList kSchemes = {
        QStringLiteral("http"),         QStringLiteral("https"),       QStringLiteral("file"),
        QStringLiteral("about"),        QStringLiteral("data"),        QStringLiteral("blob"),
        QStringLiteral("ftp"),          QStringLiteral("view-source"), QStringLiteral("javascript"),
        QStringLiteral("qrc"),          QStringLiteral("filesystem"),  QStringLiteral("chrome"),
        QStringLiteral("chrome-error"), QStringLiteral("devtools"),    QLatin1String(InternalScheme)};
    // An address without a scheme counts as web, and schemes compare case-insensitively.
    return url.scheme().isEmpty() || kSchemes.contains(url.scheme().toLower());
}

bool IsHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool AllowOpeningExternally(const QUrl &url)
{
    // Only the first 500 characters of the address are shown, so a very long address cannot
    // stretch the box.
    const QString text =
        QStringLiteral("此网页要打开外部程序：\r\n%1\r\n\r\n是否允许？").arg(url.toDisplayString().left(500));
    // MB_DEFBUTTON2 makes "No" the default button, so only an explicit Yes returns true.
    return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
