#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QVector>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TFavorites;

// Organize favorites: new, edit, move, delete. Shows the loaded list; when anything changed,
// closing asks the main window to rebuild the favorites bar.
class TFormManageFav : public QDialog
{
    Q_OBJECT
public:
    // images: the favorites bar's image list, indexed by each favorite's image_index.
    TFormManageFav(QObject *mainWindow, TFavorites &favorites, const QVector<QIcon> &images,
                   QWidget *parent = nullptr);

    void done(int result) override;

private:
    enum TColumn { ColumnTitle, ColumnUrl, ColumnId };

    void ActionNewClick();
    void ActionEditClick();
    void ActionMoveDownClick();
    void ActionMoveUpClick();
    void ActionDeleteClick();
    void ActionImportExportClick();
    QTreeWidgetItem *AddRow(const QString &name, const QString &url, const QString &id, const QIcon &icon);
    void MoveSelected(int step);

    QPointer<QObject> m_mainWindow;
    TFavorites &m_favorites;
    bool m_changed = false;
    QTreeWidget *ListViewFav;
};
