#pragma once

#include <QString>

class QDialog;
class QObject;
class QWidget;
class TChromiumProfile;

// The web view of a service panel showing baseUrl + path (see TChromiumModule::NewPanelView);
// when the Chromium engine cannot be loaded, a line that says so instead.
QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const QString &baseUrl, const QString &path,
                      TChromiumProfile *profile = nullptr);
