#pragma once

#include <QMenu>

// The menu under the toolbar's menu button. The shortcut texts are captions only: the keys
// themselves are served by the main window's message hook.
class TBrowserMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TBrowserMenu(QWidget *parent);

    QAction *NPopNewTab;
    QAction *NPopNewWin;
    QAction *NPopSave;
    QAction *NPopSaveImage;
    QMenu *NPopPrintMenu;
    QAction *NPopPrint;
    QAction *NPopPrintPreview;
    QAction *NPopPageSetup;
    QMenu *NPopFav;
    QAction *NPopFavoriteAdd;
    QAction *NPopFavoriteManage;
    QAction *NPopImportExport;
    QAction *NPopFavoriteView;
    QMenu *NPopPageZoom;
    QAction *NPopZoomIn;
    QAction *NPopZoomOut;
    QAction *NPopZoomRestore;
    QAction *NPopFullScreen;
    QAction *NPopSkin;
    QAction *NPopFind;
    QAction *NPopDownManage;
    QAction *NPopDeleteCache;
    QAction *NPopViewHistory;
    QAction *NPopDevTool;
    QAction *NPopInternetOption;
    QAction *NPopOption;
    QAction *NPopOfficialWebsite;
    QAction *NPopTieba;
    QAction *NPopAbout;
};
