#pragma once

#include "browser/engines/engine.h"

#include <QWebPage>
#include <QWebView>

#include <functional>

class QNetworkAccessManager;
class TIeEngine;

// The page of a compatibility-engine tab: new windows go to the main window, script errors
// are never shown, script dialogs are the browser's own message boxes.
class TIePage : public QWebPage
{
    Q_OBJECT
public:
    TIePage(TIeEngine *engine);

    // The address under the pointer or of the focused link: a new window asked for without
    // one did not come from the user following a link.
    QString LinkInUse() const;

protected:
    QWebPage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    void javaScriptAlert(QWebFrame *frame, const QString &message) override;
    bool javaScriptConfirm(QWebFrame *frame, const QString &message) override;
    bool javaScriptPrompt(QWebFrame *frame, const QString &message, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(const QString &, int, const QString &) override {}

private:
    void OnUnsupportedContent(class QNetworkReply *reply);

    TIeEngine *m_engine;
    QString m_hoveredLink;
};

// The compatibility (WebKit) engine of a tab.
class TIeEngine : public TEngineView<QWebView>
{
    Q_OBJECT
public:
    TIeEngine(QNetworkAccessManager *network, QWidget *parent);
    ~TIeEngine() override;

    QString Address() const override;
    QString PageTitle() const override;

    TIePage *IePage() const { return m_page; }
    // Builds the engine a new window opens in, or answers null to refuse it. `fromLink` tells
    // whether the request came from a link the user is on.
    std::function<TIeEngine *(bool fromLink)> NewWindowHandler;

signals:
    void LoadingStateChanged(bool loading);
    void StatusText(const QString &text);
    void DocumentComplete(const QString &address);
    void CloseRequested();
    // The page asked for something to be saved rather than shown; the engine does not fetch it.
    void DownloadRequested(const QString &url, const QString &fileName, qint64 totalSize);

protected:
    // The engine's own menu speaks English; this one offers the same page commands in Chinese.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TIePage *m_page;
};
