/*
 * Loads the compatibility module by library and entry name, and gives the text shown when that
 * fails.
 */
#include "browser/engines/ie_module.h"

#include "common/module_loader.h"

TIeModule *IeModule(QString *error)
{
    return LoadedModule<TIeModule>("libpelvane_ie.so", "PelvaneIeModule", error);
}

QString IeUnavailableText()
{
    return QStringLiteral("无法加载IE内核，请重新安装浏览器。");
}
