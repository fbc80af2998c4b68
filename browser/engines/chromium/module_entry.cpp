// The entry the browser looks up when it loads this module.
#include "browser/engines/chromium/internal_pages.h"
#include "browser/engines/chromium/panel_page.h"
#include "browser/engines/chromium/web_profile.h"
#include "browser/engines/chromium/window_composition.h"

#include <QDialog>
#include <QWebEngineView>

namespace
{
class TWebEngineModule : public TChromiumModule
{
public:
    // Made on the module's first use, before any object of the engine.
    TWebEngineModule()
    {
        ChooseSceneGraphBackend();
        TInternalPages::RegisterScheme();
    }

    TChromiumProfile *NewProfile(const QString &storageFolder, QObject *parent) override
    {
        return new TWebProfile(storageFolder, parent);
    }

    QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const TPanelSource &source,
                          TChromiumProfile *profile) override
    {
        return NewPanelWebView(panel, mainWindow, source,
                               profile ? static_cast<TWebProfile *>(profile)->Profile() : nullptr);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) TChromiumModule *PelvaneChromiumModule()
{
    static TWebEngineModule module;
    return &module;
}
