#pragma once

#include "browser/engines/engine.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QImage;
class QKeyEvent;
class QPrinter;

// The compatibility (WebKit) engine of a tab as the rest of the browser sees it. The pages
// themselves live in a process of their own (ie_proxy.h); the browser never maps the engine's
// libraries.
class TIeEngine : public QWidget, public TEngine
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    QWidget *View() override { return this; }

    virtual QIcon PageIcon() const = 0;
    // Runs script in the main frame and answers its result (nothing when the page does not
    // answer in time).
    virtual QVariant RunScript(const QString &script) = 0;
    // Highlights the next match, going round the page's end. done gets 0 when there is none,
    // -1 otherwise (this engine does not count them), before the call returns.
    virtual void FindText(const QString &text, bool forward, bool matchCase,
                          std::function<void(int matches)> done) = 0;
    // Ends the search: highlights and the selection go.
    virtual void StopFinding() = 0;
    // The main frame's markup as the engine holds it.
    virtual QString PageMarkup() const = 0;
    // The whole page, at most maxSide on either side, drawn on white; the view stays as it was.
    virtual QImage PagePicture(int maxSide) = 0;
    virtual void Print(QPrinter &printer) = 0;

    // Builds the engine a new window opens in, or answers null to refuse it. `fromLink` tells
    // whether the request came from a link the user is on.
    std::function<TIeEngine *(bool fromLink)> NewWindowHandler;
    // Whether the engine may show a top-level document of this http or https address. Unset,
    // it shows none; about:blank it always shows.
    std::function<bool(const QUrl &)> ShowsAddress;

signals:
    void TitleChanged(const QString &title);
    void IconChanged();
    void LoadingStateChanged(bool loading);
    void StatusText(const QString &text);
    void DocumentComplete(const QString &address);
    void CloseRequested();
    // The page asked for something to be saved rather than shown; the engine does not fetch it.
    void DownloadRequested(const QString &url, const QString &fileName, qint64 totalSize);
    // A top-level navigation to an address this engine does not show: it stays on its page and
    // leaves the address to the other engine.
    void NavigationLeaves(const QString &address);
    // A menu command that needs the main window, with the address of the link or image it is
    // about (TContextCommand).
    void ContextCommand(int command, const QString &argument);
    // A key of the window's shortcut table pressed or released with the focus in the page.
    void ShortcutKey(const QKeyEvent &key);
};
