/*
 * Chooses the view for a service panel. With the Chromium engine, it passes the address, the
 * protection check and the unreachable page to the engine's NewPanelView. Without the engine, it
 * returns a centred, wrapped label, parented to the panel, with the engine-unavailable text.
 */
#include "browser/services/panel_view.h"

#include "browser/engines/chromium_module.h"
#include "browser/services/service_endpoints.h"

#include <QDialog>
#include <QLabel>
#include <QUrl>

QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const QString &baseUrl, const QString &path,
                      TChromiumProfile *profile)
{
    if (TChromiumModule *module = ChromiumModule()) {
        const TPanelSource source{baseUrl, path, ServiceAddressIsProtected(QUrl(baseUrl)),
                                  ServiceUnreachablePage(baseUrl)};
        return module->NewPanelView(panel, mainWindow, source, profile);
    }
    auto *unavailable = new QLabel(ChromiumUnavailableText(), panel);
    unavailable->setAlignment(Qt::AlignCenter);
    unavailable->setWordWrap(true);
    return unavailable;
}
