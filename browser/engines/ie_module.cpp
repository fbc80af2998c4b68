#include "browser/engines/ie_module.h"

#include "common/module_loader.h"

TIeModule *IeModule(QString *error)
{
    // Loaded once: its engines live as long as the process.
    static const TLoadedModule<TIeModule> loaded =
        LoadModule<TIeModule>("libpelvane_ie.so", "PelvaneIeModule");
    if (error)
        *error = loaded.Error;
    return loaded.Instance;
}

QString IeUnavailableText()
{
    return QStringLiteral("无法加载IE内核，请重新安装浏览器。");
}
