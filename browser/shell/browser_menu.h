#pragma once

#include <QMenu>
#include <QMenuBar>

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

// The window's second menu: a menu bar with the same commands, grouped under "文件", "收藏",
// "查看", "工具" and "帮助". It is kept hidden. Its favorites menu has the fixed items only.
class TMainMenu : public QMenuBar
{
    Q_OBJECT
public:
    TMainMenu(const TBrowserMenu &commands, QWidget *parent);

    QMenu *NFavorite;
    QAction *NFavoriteAdd;
    QAction *NFavoriteManage;
    QAction *NImportExport;
    QAction *NFavView;
};
