#include "browser/engines/chromium_module.h"

#include "common/module_loader.h"

namespace
{
struct TLoadResult {
    TChromiumModule *Module = nullptr;
    QString Error;
};

TLoadResult Load()
{
    TLoadResult result;
    using TEntry = TChromiumModule *(*)();
    if (const auto entry = reinterpret_cast<TEntry>(
            LoadModuleEntry("libpelvane_chromium.so", "PelvaneChromiumModule", &result.Error)))
        result.Module = entry();
    return result;
}
} // namespace

TChromiumModule *ChromiumModule(QString *error)
{
    // Loaded once: its engines live as long as the process.
    static const TLoadResult loaded = Load();
    if (error)
        *error = loaded.Error;
    return loaded.Module;
}

QString ChromiumUnavailableText()
{
    return QStringLiteral("无法加载Chrome内核，请重新安装浏览器。当前页面可切换到IE内核浏览。");
}
