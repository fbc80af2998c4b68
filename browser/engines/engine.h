#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Commands of the engines' right-click menus, numbered as the Chromium engine numbers them.
enum TContextCommand : int {
    CmdRefresh = 10,
    CmdSelectAll = 11,
    CmdAddFavorite = 12,
    CmdSavePage = 13,
    CmdCut = 14,
    CmdCopy = 15,
    CmdSaveImage = 16,
    CmdCopyImageAddress = 17,
    CmdOpenImageInNewTab = 18,
    CmdInspect = 19,
    CmdBack = 100,
    CmdForward = 101,
    CmdPrint = 131,
    CmdViewSource = 132,
    CmdPaste = 20,
    CmdDelete = 21,
    CmdUndo = 22,
    CmdRedo = 23,
    CmdOpenLinkInNewTab = 24,
    CmdCopyLinkAddress = 25,
};

// The menu caption of a command, the same in both engines' menus.
QString ContextCommandCaption(TContextCommand command);

// How much of a page its engine keeps while the user does not look at it.
enum class TLifecycle {
    Active,
    Frozen,    // scripts and timers wait
    Discarded, // the page is freed; its address, title and icon stay
};

// What both engines offer the rest of the browser, so callers branch on the kernel only
// where the engines really differ.
class TEngine
{
public:
    virtual ~TEngine() = default;

    virtual QWidget *View() = 0;
    // Loads an address as typed: text without a scheme is taken as an http address.
    virtual void Load(const QString &address) = 0;
    // The current main-frame address ("about:blank" before anything loaded).
    virtual QString Address() const = 0;
    virtual QString PageTitle() const = 0;
    virtual bool IsLoading() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void StopLoading() = 0;

    virtual TLifecycle Lifecycle() const = 0;
    // Only a hidden page leaves Active. A discarded page made Active loads again, with its
    // back and forward entries as the engine kept them, at the scroll position it was left at.
    virtual void SetLifecycle(TLifecycle state) = 0;
    // Discarding would lose what the user cares about: sound playing, a form typed into.
    virtual bool MustStayLoaded() const = 0;

    // Whether a top-level page of this address first shows the warning of an unsafe site
    // (nothing of it loads until the user goes on); unset, none does.
    std::function<bool(const QUrl &)> WarnsBefore;
    // The user chose to go on to an address despite its warning.
    std::function<void(const QUrl &)> VisitedDespiteWarning;
    // What "仍然访问" does: tells VisitedDespiteWarning, then loads url.
    void GoOnDespiteWarning(const QUrl &url);
};

// The URL an engine loads for a typed address (no scheme: http; a path: a file).
QUrl AddressToUrl(const QString &address);
