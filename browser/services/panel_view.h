#pragma once

#include <QString>

class QDialog;
class QObject;
class QWidget;
class TChromiumProfile;

// The web view of a service panel showing baseUrl + path (see TChromiumModule::NewPanelView);
// when the Chromium engine cannot be loaded, a line that says so instead. Its pages may ask for
// compatibility-engine tabs only when the service's answers are protected on the way; when the
// service cannot be reached, a page of ours names its address and where it is set.
QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const QString &baseUrl, const QString &path,
                      TChromiumProfile *profile = nullptr);
