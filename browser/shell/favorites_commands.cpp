// The favorites bar, menu and windows, as the main window uses them.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favicon.h"
#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/favorites_history/form_add_to_fav.h"
#include "browser/favorites_history/form_import_export_fav.h"
#include "browser/favorites_history/form_manage_fav.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_main.h"
#include "browser/shell/icons.h"
#include "browser/shell/start_page.h"
#include "common/global.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

void TFormMain::BuildFavorites()
{
    FavoritesBar =
        new TFavoritesBar(*Favorites, QIcon(IconPixmap(TIcon::PageDefault)), FrameBrowser1->bsSkinPanelFav);
    auto *layout = new QHBoxLayout(FrameBrowser1->bsSkinPanelFav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FavoritesBar);
    // The bar fills the submenu with its own seven fixed items, freeing the ones the menu was
    // built with; the menu's names now stand for the bar's items.
    TBrowserMenu *menu = bsSkinPopupMenuBrowser1;
    FavoritesBar->BuildFavoritesMenu(menu->NPopFav);
    const QList<QAction *> fixed = menu->NPopFav->actions(); // add, manage, -, import/export, -, show/hide, -
    const auto name = [&fixed](QAction *&member, int index, const char *objectName) {
        member = fixed.at(index);
        member->setObjectName(QLatin1String(objectName));
    };
    name(menu->NPopFavoriteAdd, 0, "NPopFavoriteAdd");
    name(menu->NPopFavoriteManage, 1, "NPopFavoriteManage");
    name(menu->NPopImportExport, 3, "NPopImportExport");
    name(menu->NPopFavoriteView, 5, "NPopFavoriteView");
    connect(FavoritesBar, &TFavoritesBar::OpenFavorite, this, &TFormMain::OpenFavorite);
    connect(FavoritesBar, &TFavoritesBar::OpenFavoriteInNewWindow, this, [](const QString &url) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {url}, ProgramFolder);
    });
    connect(FavoritesBar, &TFavoritesBar::FaviconRequested, this,
            [this](const QString &url) { RequestFavicon(url, FaviconOfFavorite, this); });
    connect(FavoritesBar, &TFavoritesBar::AddFavoriteRequested, this, &TFormMain::AddCurrentPageToFavorites);
    connect(FavoritesBar, &TFavoritesBar::ManageFavoritesRequested, this, &TFormMain::OpenFavoritesManager);
    connect(FavoritesBar, &TFavoritesBar::ImportExportRequested, this, &TFormMain::OpenImportExport);
    connect(FavoritesBar, &TFavoritesBar::ToggleBarRequested, this, &TFormMain::ToggleFavoritesBar);
    FavoritesBar->RebuildInBackground(FixedFavorites);
}

// A favorite opens in the current tab when that tab is blank (or the start page) and idle, else
// in a new tab.
void TFormMain::OpenFavorite(const QString &url)
{
    TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    TEngine *engine = VisibleEngine(tab);
    if (engine && IsEmptyOrStartPage(engine->Address()) && !engine->IsLoading())
        NavigateCurrentTab(url);
    else
        OpenInNewTab(url, KernelChromium);
}

void TFormMain::AddCurrentPageToFavorites()
{
    TBrowserTab *tab = CurrentTab();
    if (!Favorites || !tab)
        return;
    TFormAddToFav dialog(this, *Favorites, tab->Sheet->Caption, FrameBrowser1->EditUrl->text(), this);
    dialog.exec();
}

void TFormMain::OpenFavoritesManager()
{
    if (!Favorites || m_manageFavWindow)
        return;
    TFormManageFav window(this, *Favorites, FavoritesBar->ImageListFav(), this);
    m_manageFavWindow = &window;
    window.exec();
}

void TFormMain::OpenImportExport()
{
    if (Favorites)
        TFormImportExportFav::Open(this, *Favorites, this);
}

void TFormMain::ToggleFavoritesBar()
{
    // The panel's own flag: isVisible() is false whenever the window itself is hidden.
    FrameBrowser1->bsSkinPanelFav->setVisible(FrameBrowser1->bsSkinPanelFav->isHidden());
}
