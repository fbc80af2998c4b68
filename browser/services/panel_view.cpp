#include "browser/services/panel_view.h"

#include "browser/engines/chromium_module.h"

#include <QDialog>
#include <QLabel>

QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const QString &baseUrl, const QString &path,
                      TChromiumProfile *profile)
{
    if (TChromiumModule *module = ChromiumModule())
        return module->NewPanelView(panel, mainWindow, baseUrl, path, profile);
    auto *unavailable = new QLabel(ChromiumUnavailableText(), panel);
    unavailable->setAlignment(Qt::AlignCenter);
    unavailable->setWordWrap(true);
    return unavailable;
}
