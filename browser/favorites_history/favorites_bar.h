#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <optional>

class QAction;
class QHBoxLayout;
class QJsonValue;
class QMenu;
class QScrollArea;
class QToolButton;
class TCommonThread;
class TFavorites;
struct TFavInfo;

// The favorites bar: one button per service favorite, then one per stored favorite in ranking
// order. Stored favorites can be cut, deleted, edited and dragged to a new place; the favorites
// submenu given to BuildFavoritesMenu follows every change of the bar.
class TFavoritesBar : public QWidget
{
    Q_OBJECT
public:
    // defaultIcon stands for every favorite whose icon file is missing or unreadable.
    TFavoritesBar(TFavorites &favorites, const QIcon &defaultIcon, QWidget *parent = nullptr);
    ~TFavoritesBar() override;

    // Reloads the stored favorites and builds buttons and menu items anew. FixedFavorites is the
    // service's array of {"fav_name", "fav_url"} objects; anything else means none.
    void Rebuild(const QJsonValue &FixedFavorites);
    // The same, with the stored favorites read on a worker (hundreds of thousands take seconds);
    // the bar is rebuilt once they are there, and only for the latest call. Its buttons are made
    // a slice per turn of the event loop; the menu follows once the last is there.
    void RebuildInBackground(const QJsonValue &FixedFavorites);
    // Fills menu with the seven fixed items and then every favorite of the bar.
    void BuildFavoritesMenu(QMenu *menu);

    // Image 0 is the default button glyph, image 1 the default menu image, loaded icons follow;
    // a stored favorite's image_index points into it.
    const QVector<QIcon> &ImageListFav() const { return m_images; }
    // The favorite buttons, left to right.
    QList<QToolButton *> Buttons() const;

signals:
    // A click on a button or menu item, and "在新标签页打开".
    void OpenFavorite(const QString &url);
    void OpenFavoriteInNewWindow(const QString &url);
    // The icon file of url is missing; it should be fetched into file.
    void FaviconRequested(const QString &url, const QString &file);
    // The fixed items of the favorites menu.
    void AddFavoriteRequested();
    void ManageFavoritesRequested();
    void ImportExportRequested();
    void ToggleBarRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TBarItem {
        QToolButton *button;
        QString id; // empty for a service favorite
        QString name;
        QString url;
        int image;
        bool IsUser() const { return !id.isEmpty(); }
    };

    // Makes the buttons of the first firstSlice stored favorites at once, the others in later
    // turns of the event loop.
    void Build(const QJsonValue &FixedFavorites, std::optional<QList<TFavInfo>> stored, int firstSlice);
    // Adds the next count stored favorites; true when every one to be shown is there.
    bool AddStoredItems(int count);
    void FillLater(int build);
    void CompleteFilling();
    void FinishFilling();
    QWidget *NewButtonRow();
    void AddItem(const QString &id, const QString &name, const QString &url);
    int LoadIcon(const QString &url);
    void ShowItem(const TBarItem &item);
    QString ShownName(const QString &name) const;
    int IndexOf(const QObject *button) const;
    void FillMenu();
    void ShowPopup(QToolButton *button, const QPoint &pos);
    void NCutUrlClick();
    void NCopyUrlClick();
    void NDelFavClick();
    void NEditFavClick();
    void StopDragging();
    void Drop(int dragged, const QPoint &globalPos);
    int StoredIndex(const QString &id) const;
    void UpdateScrollArrows();

    TFavorites &m_favorites;
    QVector<QIcon> m_images;
    QList<TBarItem> m_items; // display order
    QScrollArea *m_scroll;
    QHBoxLayout *m_buttonLayout;
    QToolButton *m_scrollLeft;
    QToolButton *m_scrollRight;
    QMenu *bsSkinPopupMenuFav;
    QAction *NCutUrl;
    QAction *NDelFav;
    QAction *NEditFav;
    QPointer<QToolButton> m_popupButton;
    QPointer<QMenu> m_menu;
    QPoint m_pressPoint;
    bool m_dragging = false;
    int m_loadNumber = 0;  // of the latest background read
    int m_buildNumber = 0; // of the latest build, whose slices are still wanted
    int m_nextStored = 0;  // the first stored favorite without a button yet
    bool m_filling = false; // the latest build's slices are still being made
    QList<QPointer<TCommonThread>> m_loaders; // they call back into the bar: waited for on destruction
};
