#include "browser/engines/chromium_module.h"

#include "common/global.h"

#include <QFile>

#include <dlfcn.h>

namespace
{
constexpr char kModuleFile[] = "libpelvane_chromium.so";
constexpr char kEntry[] = "PelvaneChromiumModule";

struct TLoadResult {
    TChromiumModule *Module = nullptr;
    QString Error;
};

TLoadResult Load()
{
    // Linked in already (the tests), or the file in the program folder. All symbols are bound now,
    // so a module that does not fit this browser fails here and not in the middle of a page.
    // A copy of the program outside its folder still finds the module of the build it came from,
    // through the program's library search path.
    void *handle = dlopen(kModuleFile, RTLD_NOW | RTLD_NOLOAD);
    QString error;
    if (!handle) {
        const QString path = ProgramFolder + QLatin1String(kModuleFile);
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
        if (!handle)
            error = QString::fromLocal8Bit(dlerror());
    }
    if (!handle)
        handle = dlopen(kModuleFile, RTLD_NOW);
    if (!handle)
        return {nullptr, error};
    using TEntry = TChromiumModule *(*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(handle, kEntry));
    if (!entry)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    return {entry(), QString()};
}
} // namespace

TChromiumModule *ChromiumModule(QString *error)
{
    // Loaded once and never unloaded: its engines live as long as the process.
    static const TLoadResult loaded = Load();
    if (error)
        *error = loaded.Error;
    return loaded.Module;
}

QString ChromiumUnavailableText()
{
    return QStringLiteral("无法加载Chrome内核，请重新安装浏览器。当前页面可切换到IE内核浏览。");
}
