#pragma once

#include "browser/engines/ie_engine.h"
#include "browser/engines/script_dialog_guard.h"
#include "browser/engines/unsafe_site_warning.h"

#include <QUrl>
#include <QWebPage>
#include <QWebView>

class QNetworkAccessManager;
class TIeCompat;
class TIeView;

// The page of a compatibility-engine tab: it shows only the top-level addresses the engine is
// given (any other goes to the other engine), new windows go to the main window, script errors
// are never shown, script dialogs are the browser's own message boxes.
class TIePage : public QWebPage
{
    Q_OBJECT
public:
    TIePage(TIeView *engine, QObject *parent);

    // The address under the pointer or of the focused link: a new window asked for without
    // one did not come from the user following a link.
    QString LinkInUse() const;
    // Whether the engine shows a top-level document of this address (its owner's list).
    bool ShowsAddress(const QUrl &url) const;
    // The browser itself, not a page, is about to load url.
    void NoteBrowserLoad(const QUrl &url) { m_browserLoad = url; }

protected:
    // What the engine says today, and that it is Internet Explorer 9, for sites that ask.
    QString userAgentForUrl(const QUrl &url) const override;
    QWebPage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    void javaScriptAlert(QWebFrame *frame, const QString &message) override;
    bool javaScriptConfirm(QWebFrame *frame, const QString &message) override;
    bool javaScriptPrompt(QWebFrame *frame, const QString &message, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(const QString &, int, const QString &) override {}
    bool extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output) override;

private:
    void OnUnsupportedContent(class QNetworkReply *reply);

    TIeView *m_engine;
    QString m_hoveredLink;
    QUrl m_browserLoad;
};

// The web view inside the engine. The engine's own menu speaks English; this one offers the
// same page commands in Chinese, and hands what a link or image item asks to the engine's owner.
class TIeWebView : public QWebView
{
    Q_OBJECT
public:
    explicit TIeWebView(TIeView *engine);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TIeView *m_engine;
};

// The compatibility engine of a tab: a QWebView filling the engine's widget.
class TIeView : public TIeEngine
{
    Q_OBJECT
public:
    TIeView(QNetworkAccessManager *network, QWidget *parent);
    ~TIeView() override;

    QWebView *WebView() const { return m_view; }
    TIePage *IePage() const { return m_page; }
    TIeCompat *Compat() const { return m_compat; }

    void Load(const QString &address) override;
    QString Address() const override;
    QString PageTitle() const override;
    bool IsLoading() const override { return m_loading; }
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void StopLoading() override;

    QIcon PageIcon() const override;
    QVariant RunScript(const QString &script) override;
    void FindText(const QString &text, bool forward, bool matchCase,
                  std::function<void(int matches)> done) override;
    void StopFinding() override;
    QString PageMarkup() const override;
    QImage PagePicture(int maxSide) override;
    void Print(QPrinter &printer) override;

    TScriptDialogGuard ScriptDialogs;

    // Shows the warning of an unsafe site in place of url until the user decides.
    void WarnOfUnsafeSite(const QUrl &url);
    void CloseWarning() { TUnsafeSiteWarning::Close(m_warning); }

private:
    QPointer<TUnsafeSiteWarning> m_warning;
    TIeWebView *m_view;
    TIePage *m_page;
    TIeCompat *m_compat;
    bool m_loading = false;
};
