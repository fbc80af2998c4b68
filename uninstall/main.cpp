#include "uninstall/form_uninstall.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TFormUninstall form(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    form.show();
    return app.exec();
}
