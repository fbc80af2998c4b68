#include "browser/engines/chromium_module.h"

#include "common/module_loader.h"

TChromiumModule *ChromiumModule(QString *error)
{
    // Loaded once: its engines live as long as the process.
    static const TLoadedModule<TChromiumModule> loaded =
        LoadModule<TChromiumModule>("libpelvane_chromium.so", "PelvaneChromiumModule");
    if (error)
        *error = loaded.Error;
    return loaded.Instance;
}

QString ChromiumUnavailableText()
{
    return QStringLiteral("无法加载Chrome内核，请重新安装浏览器。当前页面可切换到IE内核浏览。");
}
