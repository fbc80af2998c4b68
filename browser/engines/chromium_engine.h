#pragma once

#include "browser/engines/engine.h"

#include <QAuthenticator>
#include <QWebEngineView>

class QMenu;
class QWebEngineProfile;
class TChromiumPage;

// Commands of the Chromium right-click menu, numbered as the engine numbers them.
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
};

// The Chromium engine of a tab.
class TChromiumEngine : public TEngineView<QWebEngineView>
{
    Q_OBJECT
public:
    TChromiumEngine(QWebEngineProfile *profile, QWidget *parent);
    ~TChromiumEngine() override;

    QString Address() const override;
    QString PageTitle() const override;

    TChromiumPage *ChromiumPage() const;
    // Hides the engine on "about:blank" and, once that has loaded, discards the page so its
    // renderer process ends; showing the engine again brings the page back.
    void Park();
    // The right-click menu for what lies under the pointer (image address empty when none); in an
    // editable field it carries the engine's editing commands too, enabled as the field allows.
    QMenu *CreateContextMenu(const QUrl &imageUrl, bool editable = false, int editFlags = 0);
    // Opened for another page's popup request.
    bool OpenedAsPopup = false;

signals:
    void LoadingStateChanged(bool loading);
    void StatusText(const QString &text);
    void NavigationStarting();
    void PopupRequested(const QUrl &target);
    void AuthenticationRequired(const QUrl &url, QAuthenticator *authenticator);
    void CloseRequested();
    // A menu command that needs the main window; `argument` is the image address for image items.
    void ContextCommand(int command, const QString &argument);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void DiscardIfParked();

    bool m_parked = false;
};
