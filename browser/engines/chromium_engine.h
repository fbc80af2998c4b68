#pragma once

#include "browser/engines/engine.h"

#include <QAuthenticator>
#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPrinter;

// The Chromium engine of a tab as the rest of the browser sees it. It is made by the Chromium
// module (chromium_module.h), which the browser loads only once a Chromium engine is needed.
class TChromiumEngine : public QWidget, public TEngine
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    QWidget *View() override { return this; }

    // Hides the engine on "about:blank" and, once that has loaded, discards the page so its
    // renderer process ends; showing the engine again brings the page back.
    virtual void Park() = 0;
    virtual QIcon PageIcon() const = 0;
    // The icon address the page names; empty when it names none.
    virtual QUrl PageIconUrl() const = 0;
    virtual double ZoomFactor() const = 0;
    virtual void SetZoomFactor(double factor) = 0;
    // A search of the same text goes on from the last match. done gets the number of matches
    // (0: none), later, on this thread.
    virtual void FindText(const QString &text, bool forward, bool matchCase,
                          std::function<void(int matches)> done) = 0;
    // Ends the search: highlights and the selection go.
    virtual void StopFinding() = 0;
    // The page's markup and the name of the encoding it was read in, later, on this thread.
    virtual void
    RequestSource(const std::function<void(const QString &source, const QString &encoding)> &done) = 0;
    // Prints in the background; the printer must live until `done` has run.
    virtual void Print(QPrinter &printer, const std::function<void()> &done) = 0;
    // The page's developer tools in a new view under `parent`, until CloseDevTools.
    virtual QWidget *OpenDevTools(QWidget *parent) = 0;
    virtual void CloseDevTools() = 0;
    // Whether a script may open a window without the user doing something (a click, a key) in
    // the page; the engine itself refuses any other. Applies from the next page on.
    virtual void AllowScriptWindows(bool allowed) = 0;
    // The page shown instead of the engine's error page when a main-frame address cannot be
    // loaded; an empty text leaves the engine's own.
    std::function<QString(const QUrl &failed)> FailurePage;

signals:
    void AddressChanged();
    void TitleChanged(const QString &title);
    void IconChanged(const QIcon &icon);
    void LoadingStateChanged(bool loading);
    void StatusText(const QString &text);
    void NavigationStarting();
    void PopupRequested(const QUrl &target);
    void AuthenticationRequired(const QUrl &url, QAuthenticator *authenticator);
    void CloseRequested();
    // A menu command that needs the main window; `argument` is the address of the link or image
    // the command is about.
    void ContextCommand(int command, const QString &argument);
    // The page started a download (the profile hands it to the browser's download manager).
    void DownloadStarted(const QString &url);
};
