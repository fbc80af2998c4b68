// The entry the browser looks up when it loads this module.
#include "browser/engines/ie/ie_network.h"
#include "browser/engines/ie/ie_view.h"
#include "browser/engines/ie_module.h"

#include <QAbstractNetworkCache>
#include <QWebSettings>

namespace
{
class TWebKitModule : public TIeModule
{
public:
    // The engine would open its inspector to the network when this names an address.
    TWebKitModule() { qunsetenv("QTWEBKIT_INSPECTOR_SERVER"); }

    QNetworkAccessManager *NewNetwork(const QString &iconFolder, QObject *parent) override
    {
        // The engine keeps page icons only with an icon database.
        QWebSettings::setIconDatabasePath(iconFolder);
        return new TIeNetwork(parent);
    }

    TIeEngine *NewEngine(QNetworkAccessManager *network, QWidget *parent) override
    {
        return new TIeView(network, parent);
    }

    void ClearCaches(QNetworkAccessManager &network) override
    {
        QWebSettings::clearMemoryCaches();
        QWebSettings::clearIconDatabase();
        if (QAbstractNetworkCache *cache = network.cache())
            cache->clear();
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) TIeModule *PelvaneIeModule()
{
    static TWebKitModule module;
    return &module;
}
