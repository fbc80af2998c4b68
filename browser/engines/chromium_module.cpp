/*
 * Loads the Chromium module library on demand and supplies the text shown when it cannot be
 * loaded.
 */
#include "browser/engines/chromium_module.h"

#include "common/module_loader.h"

TChromiumModule *ChromiumModule(QString *error)
{
    return LoadedModule<TChromiumModule>("libpelvane_chromium.so", "PelvaneChromiumModule", error);
}

QString ChromiumUnavailableText()
{
    return QStringLiteral("无法加载Chrome内核，请重新安装浏览器。当前页面可切换到IE内核浏览。");
}
