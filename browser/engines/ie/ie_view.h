#pragma once

#include <QUrl>
#include <QWebPage>
#include <QWebView>

class THostSession;
class TIeCompat;
class TPageRest;
class TIeView;

// The page of a compatibility-engine view: the browser decides which top-level addresses it
// shows, new windows, script dialogs and certificate questions are put to the browser, script
// errors are never shown.
class TIePage : public QWebPage
{
    Q_OBJECT
public:
    TIePage(TIeView *view, QObject *parent);

    // The address under the pointer or of the focused link: a new window asked for without
    // one did not come from the user following a link.
    QString LinkInUse() const;
    // Whether the engine shows a top-level document of this address: one of the hosts the
    // browser let a page of this process show.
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

    TIeView *m_view;
    QString m_hoveredLink;
    QUrl m_browserLoad;
};

// The web view; its right-click menu is the browser's.
class TIeWebView : public QWebView
{
    Q_OBJECT
public:
    explicit TIeWebView(TIeView *view);

    // Tab brought the keyboard from the browser: the first (last) element takes it.
    void FocusFirst(bool forward);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TIeView *m_view;
};

// One compatibility page: a window of its own, which the browser embeds in a tab. It tells the
// browser through the session what happens in it. A page inside a page's dialog (a parent given)
// asks the browser as its opener id does, but its title and closing stay with its dialog.
class TIeView : public QWidget
{
    Q_OBJECT
public:
    TIeView(THostSession &session, qint32 id, QNetworkAccessManager *network, const QSize &size,
            QWidget *dialog = nullptr);
    ~TIeView() override;

    THostSession &Session() const { return m_session; }
    qint32 Id() const { return m_id; }
    bool InDialog() const { return m_inDialog; }
    TIePage *IePage() const { return m_page; }
    TIeWebView *WebView() const { return m_view; }
    TIeCompat *Compat() const { return m_compat; }
    TPageRest *Rest() const { return m_rest; }
    void ShowStatus(const QString &text);

    void Load(const QString &url);
    QString Address() const;
    QVariant RunScript(const QString &script);
    bool FindText(const QString &text, bool forward, bool matchCase);
    void StopFinding();
    QImage Picture(int maxSide);
    // Lays the page out for pages of `pageSize` pixels whose width shows `cssWidth` CSS pixels;
    // answers the number of pages.
    int PreparePrint(const QSize &pageSize, int cssWidth);
    QImage PrintedPage(int index);
    // The window takes keys only while it holds the focus; otherwise keys typed with the pointer
    // over it would come here although the browser has the focus.
    void SelectKeys(bool select);
    // The keyboard comes here from the browser. The window listens for keys before it takes the
    // focus: a key pressed in between would otherwise reach a window nobody listens on and be lost.
    void TakeKeys();

signals:
    void TitleChanged(const QString &title);
    void CloseRequested();

protected:
    bool event(QEvent *event) override;

private:
    THostSession &m_session;
    qint32 m_id;
    bool m_inDialog;
    TIeWebView *m_view;
    TIePage *m_page;
    TIeCompat *m_compat;
    TPageRest *m_rest;
    QSize m_printPage;
    double m_printScale = 1;
    int m_printCount = 0;
};
