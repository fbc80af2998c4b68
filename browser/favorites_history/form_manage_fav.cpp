/*
 * Lets the user organize the stored favorites in a flat list built from TFavorites at
 * construction. New and edit open a TFormNewFav, which stores the change itself, and the list then
 * mirrors the result; move and delete call TFavorites directly and then update the view. Every
 * successful change sets m_changed, and done() turns that flag into one rebuild request to the
 * main window when the dialog closes.
 */
#include "browser/favorites_history/form_manage_fav.h"

#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/form_import_export_fav.h"
#include "browser/favorites_history/form_new_fav.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/qrn_function.h"

#include <QAction>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TFormManageFav::TFormManageFav(QObject *mainWindow, TFavorites &favorites, const QVector<QIcon> &images,
                               QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_favorites(favorites), ListViewFav(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("整理收藏夹"));
    resize(784, 562);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto addAction = [this, toolBar](const char *name, const QString &caption,
                                           void (TFormManageFav::*slot)()) {
        QAction *action = toolBar->addAction(caption, this, slot);
        action->setObjectName(QLatin1String(name));
    };
    addAction("ActionNew", QStringLiteral("新建"), &TFormManageFav::ActionNewClick);
    addAction("ActionEdit", QStringLiteral("编辑"), &TFormManageFav::ActionEditClick);
    toolBar->addSeparator();
    addAction("ActionMoveDown", QStringLiteral("下移"), &TFormManageFav::ActionMoveDownClick);
    addAction("ActionMoveUp", QStringLiteral("上移"), &TFormManageFav::ActionMoveUpClick);
    toolBar->addSeparator();
    addAction("ActionDelete", QStringLiteral("删除"), &TFormManageFav::ActionDeleteClick);
    toolBar->addSeparator();
    addAction("ActionImportExport", QStringLiteral("导入/导出"), &TFormManageFav::ActionImportExportClick);

    ListViewFav->setObjectName(QStringLiteral("ListViewFav"));
    ListViewFav->setRootIsDecorated(false);
    ListViewFav->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewFav->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFav->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFav->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("网址"), QStringLiteral("ID")});
    ListViewFav->setColumnWidth(ColumnTitle, 335);
    ListViewFav->setColumnWidth(ColumnUrl, 450);
    // The hidden ID column carries each favorite's id, which edit, delete and reorder read back to
    // address the stored favorite.
    ListViewFav->setColumnHidden(ColumnId, true);
    // QVector::value gives an empty icon when image_index is outside the image list, so such a row
    // shows no icon.
    for (const TFavInfo &fav : m_favorites.Favs())
        AddRow(fav.fav_name, fav.fav_url, fav.id, images.value(fav.image_index));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(ListViewFav);

    connect(ListViewFav, &QTreeWidget::itemDoubleClicked, this, &TFormManageFav::ActionEditClick);
}

void TFormManageFav::done(int result)
{
    // QPointer turns null once the main window is destroyed, so the rebuild request only goes to a
    // live window; clearing the flag afterwards keeps a second close from posting it again.
    if (m_changed && m_mainWindow)
        PostMessage(m_mainWindow, WM_REBUILD_FAVORITES);
    m_changed = false;
    QDialog::done(result);
}

QTreeWidgetItem *TFormManageFav::AddRow(const QString &name, const QString &url, const QString &id,
                                        const QIcon &icon)
{
    // The address column shows the decoded form, while the user data keeps the stored address, so
    // editing starts from what is stored rather than what is shown.
    auto *row = new QTreeWidgetItem(ListViewFav, {name, DisplayAddress(url), id});
    row->setData(ColumnUrl, Qt::UserRole, url); // the stored, encoded address
    row->setIcon(ColumnTitle, icon);
    return row;
}

void TFormManageFav::ActionNewClick()
{
    TFormNewFav form(m_favorites, this);
    if (form.exec() != QDialog::Accepted)
        return;
    ListViewFav->setCurrentItem(AddRow(form.Name(), form.Url(), form.Id(), QIcon()));
    m_changed = true;
}

void TFormManageFav::ActionEditClick()
{
    QTreeWidgetItem *row = ListViewFav->currentItem();
    if (!row)
        return;
    TFormNewFav form(m_favorites, this);
    form.EditById(row->text(ColumnId), row->text(ColumnTitle), row->data(ColumnUrl, Qt::UserRole).toString());
    if (form.exec() != QDialog::Accepted)
        return;
    m_changed = true;
    row->setText(ColumnTitle, form.Name());
    row->setText(ColumnUrl, DisplayAddress(form.Url()));
    row->setData(ColumnUrl, Qt::UserRole, form.Url());
}

void TFormManageFav::ActionMoveDownClick()
{
    MoveSelected(1);
}

void TFormManageFav::ActionMoveUpClick()
{
    MoveSelected(-1);
}

void TFormManageFav::MoveSelected(int step)
{
    QTreeWidgetItem *row = ListViewFav->currentItem();
    if (!row)
        return;
    const int from = ListViewFav->indexOfTopLevelItem(row);
    const int to = from + step;
    // A move past either end, such as down from the last row, does nothing and leaves m_changed
    // unset.
    if (to < 0 || to >= ListViewFav->topLevelItemCount())
        return;
    m_changed = true;
    // The view is reordered first and the whole id list is then read from it, so RankFavs receives
    // the complete new order: moving the third of rows a, b, c up gives a, c, b.
    ListViewFav->insertTopLevelItem(to, ListViewFav->takeTopLevelItem(from));
    ListViewFav->setCurrentItem(row);

    QStringList ids;
    for (int i = 0; i < ListViewFav->topLevelItemCount(); ++i)
        ids.append(ListViewFav->topLevelItem(i)->text(ColumnId));
    // When saving the order fails, a warning is shown and the view keeps the new order.
    if (!m_favorites.RankFavs(ids))
        ShowMessageBox(QStringLiteral("信息保存失败！"), MB_ICONWARNING);
}

void TFormManageFav::ActionDeleteClick()
{
    QTreeWidgetItem *row = ListViewFav->currentItem();
    if (!row)
        return;
    // The stored favorite is deleted first; on failure the row stays and m_changed stays unset.
    if (!m_favorites.DeleteFavById(row->text(ColumnId))) {
        ShowMessageBox(QStringLiteral("删除失败！"), MB_ICONWARNING);
        return;
    }
    m_changed = true;
    const int position = ListViewFav->indexOfTopLevelItem(row);
    delete ListViewFav->takeTopLevelItem(position);
    const int count = ListViewFav->topLevelItemCount();
    // The row now at the deleted position is selected, or else the new last row: deleting the last
    // of three rows, index 2, selects index min(2, 1) = 1.
    if (count > 0)
        ListViewFav->setCurrentItem(ListViewFav->topLevelItem(std::min(position, count - 1)));
}

void TFormManageFav::ActionImportExportClick()
{
    // Opened without the main window: an import there leaves this list as it is.
    TFormImportExportFav::Open(nullptr, m_favorites, this);
}
