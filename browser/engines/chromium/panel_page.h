#pragma once

#include "browser/engines/chromium_module.h"

#include <QUrl>
#include <QWebEnginePage>

class QDialog;
class QWebEngineView;

// The page of a service panel. A script dialog whose text starts with "QUORIN:" asks the
// browser to open the rest of the text in a normal tab; only pages of the service itself may
// ask (a page the panel was navigated to gets an ordinary dialog), and none when serviceBase
// is empty.
class TPanelPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TPanelPage(const QUrl &serviceBase, QObject *parent);
    TPanelPage(const QUrl &serviceBase, QWebEngineProfile *profile, QObject *parent);

    static const QString BridgePrefix;
    // The address a dialog of a page with this origin asks to open, or a null text when it
    // is an ordinary dialog.
    static QString BridgeUrl(const QUrl &serviceBase, const QUrl &origin, const QString &message);

signals:
    void OpenRequested(const QString &url);

protected:
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override;

private:
    bool Bridge(const QUrl &origin, const QString &message);
    QUrl m_serviceBase;
};

// A web view of a panel showing the source's page. A bridge request posts message 2026 (an IE
// tab) to the main window and closes the panel with the OK result.
QWebEngineView *NewPanelWebView(QDialog *panel, QObject *mainWindow, const TPanelSource &source,
                                QWebEngineProfile *profile);
