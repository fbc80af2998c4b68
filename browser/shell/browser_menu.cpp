/*
 * Builds the browser's command popup and a menu bar that reuses its QAction objects, so a command
 * appears in both places but is a single action with one set of connections. Each action and
 * submenu gets an object name for the code that handles it. The bar's favorites menu is the
 * exception: it has its own actions, because the popup's favorites submenu is rebuilt elsewhere.
 * The bar is built hidden.
 */
#include "browser/shell/browser_menu.h"

namespace
{
// Qt shows the text after the tab as a right-aligned shortcut column; only the caption changes,
// and no key sequence is bound to the action.
QAction *item(QMenu *menu, const char *name, const QString &caption, const QString &shortcutText = QString())
{
    QAction *action =
        menu->addAction(shortcutText.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcutText);
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu *submenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    return sub;
}
} // namespace

TBrowserMenu::TBrowserMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("bsSkinPopupMenuBrowser1"));
    NPopNewTab = item(this, "NPopNewTab", QStringLiteral("新建标签"), QStringLiteral("Ctrl+T"));
    NPopNewWin = item(this, "NPopNewWin", QStringLiteral("新建窗口"), QStringLiteral("Ctrl+N"));
    addSeparator();
    NPopSave = item(this, "NPopSave", QStringLiteral("保存网页"));
    NPopSaveImage = item(this, "NPopSaveImage", QStringLiteral("保存网页为图片（请切换到IE内核）"));
    NPopPrintMenu = submenu(this, "NPopPrintMenu", QStringLiteral("打印"));
    NPopPrint = item(NPopPrintMenu, "NPopPrint", QStringLiteral("打印"));
    NPopPrintPreview = item(NPopPrintMenu, "NPopPrintPreview", QStringLiteral("打印预览（请切换到IE内核）"));
    NPopPageSetup = item(NPopPrintMenu, "NPopPageSetup", QStringLiteral("页面设置（请切换到IE内核）"));
    addSeparator();
    NPopFav = submenu(this, "NPopFav", QStringLiteral("收藏"));
    NPopFavoriteAdd =
        item(NPopFav, "NPopFavoriteAdd", QStringLiteral("添加到收藏夹..."), QStringLiteral("Ctrl+D"));
    NPopFavoriteManage =
        item(NPopFav, "NPopFavoriteManage", QStringLiteral("整理收藏夹..."), QStringLiteral("Ctrl+M"));
    NPopImportExport = item(NPopFav, "NPopImportExport", QStringLiteral("导入/导出..."));
    NPopFavoriteView =
        item(NPopFav, "NPopFavoriteView", QStringLiteral("显示收藏夹/收起收藏夹"), QStringLiteral("Ctrl+B"));
    NPopPageZoom = submenu(this, "NPopPageZoom", QStringLiteral("页面缩放"));
    // These captions carry their key hint inside the text with spaces, not after a tab, so no
    // shortcut column is shown for them.
    NPopZoomIn = item(NPopPageZoom, "NPopZoomIn", QStringLiteral("放大    Ctrl + +"));
    NPopZoomOut = item(NPopPageZoom, "NPopZoomOut", QStringLiteral("缩小    Ctrl + -"));
    NPopZoomRestore = item(NPopPageZoom, "NPopZoomRestore", QStringLiteral("还原    Ctrl + 0"));
    NPopFullScreen = item(this, "NPopFullScreen", QStringLiteral("全屏显示"), QStringLiteral("F11"));
    // Hidden here; the View menu adds this same action, so it is hidden there too.
    NPopFullScreen->setVisible(false);
    NPopSkin = item(this, "NPopSkin", QStringLiteral("换肤"));
    addSeparator();
    NPopFind = item(this, "NPopFind", QStringLiteral("当前网页查找..."), QStringLiteral("Ctrl+F"));
    NPopDownManage = item(this, "NPopDownManage", QStringLiteral("下载管理..."));
    NPopDeleteCache = item(this, "NPopDeleteCache", QStringLiteral("清除浏览痕迹..."));
    NPopViewHistory = item(this, "NPopViewHistory", QStringLiteral("浏览历史管理..."));
    NPopDevTool = item(this, "NPopDevTool", QStringLiteral("开发人员工具"), QStringLiteral("F12"));
    addSeparator();
    NPopInternetOption = item(this, "NPopInternetOption", QStringLiteral("Internet 选项"));
    NPopOption = item(this, "NPopOption", QStringLiteral("选项"));
    addSeparator();
    NPopOfficialWebsite = item(this, "NPopOfficialWebsite", QStringLiteral("官网"));
    NPopTieba = item(this, "NPopTieba", QStringLiteral("贴吧"));
    NPopAbout = item(this, "NPopAbout", QStringLiteral("关于..."));
}

TMainMenu::TMainMenu(const TBrowserMenu &commands, QWidget *parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("bsSkinMainMenu1"));
    QMenu *file = addMenu(QStringLiteral("文件"));
    // The same QAction objects are added, not copies, so triggering "新建标签" from the bar or the
    // popup fires one action.
    file->addActions({commands.NPopNewTab, commands.NPopNewWin});
    file->addSeparator();
    file->addActions({commands.NPopSave, commands.NPopSaveImage});
    // Adding the popup's print submenu shows that one submenu in both places.
    file->addMenu(commands.NPopPrintMenu);

    // The popup's favorites submenu is rebuilt by the favorites bar: these items are their own.
    NFavorite = addMenu(QStringLiteral("收藏"));
    NFavorite->setObjectName(QStringLiteral("NFavorite"));
    NFavoriteAdd =
        item(NFavorite, "NFavoriteAdd", QStringLiteral("添加到收藏夹..."), QStringLiteral("Ctrl+D"));
    NFavoriteManage =
        item(NFavorite, "NFavoriteManage", QStringLiteral("整理收藏夹..."), QStringLiteral("Ctrl+M"));
    NFavorite->addSeparator();
    NImportExport = item(NFavorite, "NImportExport", QStringLiteral("导入/导出..."));
    NFavorite->addSeparator();
    NFavView = item(NFavorite, "NFavView", QStringLiteral("显示收藏夹/收起收藏夹"), QStringLiteral("Ctrl+B"));
    NFavorite->addSeparator();

    QMenu *view = addMenu(QStringLiteral("查看"));
    view->addMenu(commands.NPopPageZoom);
    view->addActions({commands.NPopFullScreen, commands.NPopSkin, commands.NPopFind, commands.NPopDevTool});

    QMenu *tools = addMenu(QStringLiteral("工具"));
    tools->addActions({commands.NPopDownManage, commands.NPopDeleteCache, commands.NPopViewHistory});
    tools->addSeparator();
    tools->addActions({commands.NPopInternetOption, commands.NPopOption});

    QMenu *help = addMenu(QStringLiteral("帮助"));
    help->addActions({commands.NPopOfficialWebsite, commands.NPopTieba, commands.NPopAbout});
    // The bar is fully built but starts hidden.
    hide();
}
