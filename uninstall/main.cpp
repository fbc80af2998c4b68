/*
 * Shows the uninstaller for the folder that holds the running executable.
 */
#include "common/chinese_font.h"
#include "uninstall/form_uninstall.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Resolving the link gives the real program folder, even when it was started through a
    // symlink.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    UseCarriedChineseFontIfNeeded(folder);
    TFormUninstall form(folder);
    form.show();
    return app.exec();
}
