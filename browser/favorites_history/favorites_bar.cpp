#include "browser/favorites_history/favorites_bar.h"

#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/form_new_fav.h"
#include "common/common_thread.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/qrn_function.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace
{

constexpr int kImageSize = 18;
constexpr int kMaxNameWidth = 50;
constexpr int kButtonExtraWidth = 30;
constexpr int kDragThreshold = 5;
constexpr int kScrollInterval = 100;
constexpr int kScrollStep = 20;
// Add, organize, separator, import/export, separator, show/hide, separator.
constexpr int kFixedMenuItems = 7;
// Tens of thousands of buttons and menu items froze the window for minutes; the rest are reached
// through the organize window.
constexpr int kMaxShownFavorites = 2000;
// Buttons made in one turn of the event loop while a rebuild fills the bar (about 20 ms).
constexpr int kButtonsPerSlice = 100;
enum TDefaultImage { ImageButtonDefault = 0, ImageMenuDefault = 1 };

// Button and menu captions show "&" literally.
QString Caption(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tool tip rendered as plain text, whatever markup the name holds; a CR would not break the line.
QString Hint(const QString &name, const QString &url)
{
    return Qt::convertFromPlainText(name + QLatin1Char('\n') + DisplayAddress(url), Qt::WhiteSpaceNoWrap);
}

// Menus of this style scroll instead of spreading into columns wider than the screen.
class TScrollingMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QToolButton *MakeScrollArrow(Qt::ArrowType arrow, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kScrollInterval);
    button->setAutoRepeatInterval(kScrollInterval);
    button->hide();
    return button;
}

} // namespace

TFavoritesBar::TFavoritesBar(TFavorites &favorites, const QIcon &defaultIcon, QWidget *parent)
    : QWidget(parent), m_favorites(favorites), m_images{defaultIcon, defaultIcon},
      m_scroll(new QScrollArea(this)), m_buttonLayout(nullptr),
      m_scrollLeft(MakeScrollArrow(Qt::LeftArrow, this)),
      m_scrollRight(MakeScrollArrow(Qt::RightArrow, this)), bsSkinPopupMenuFav(new QMenu(this))
{
    setObjectName(QStringLiteral("bsSkinToolBarFav"));

    // The buttons scroll with the arrows when they do not fit; there is no overflow menu.
    m_scroll->setWidget(NewButtonRow());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &TFavoritesBar::UpdateScrollArrows);
    connect(m_scrollLeft, &QToolButton::clicked, this, [bar] { bar->setValue(bar->value() - kScrollStep); });
    connect(m_scrollRight, &QToolButton::clicked, this, [bar] { bar->setValue(bar->value() + kScrollStep); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_scrollLeft);
    layout->addWidget(m_scrollRight);

    bsSkinPopupMenuFav->setObjectName(QStringLiteral("bsSkinPopupMenuFav"));
    const auto addItem = [this](const char *name, const QString &caption, auto slot) {
        QAction *action = bsSkinPopupMenuFav->addAction(caption, this, slot);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    NCutUrl = addItem("NCutUrl", QStringLiteral("剪切"), &TFavoritesBar::NCutUrlClick);
    addItem("NCopyUrl", QStringLiteral("复制"), &TFavoritesBar::NCopyUrlClick);
    NDelFav = addItem("NDelFav", QStringLiteral("删除"), &TFavoritesBar::NDelFavClick);
    NEditFav = addItem("NEditFav", QStringLiteral("编辑"), &TFavoritesBar::NEditFavClick);
    bsSkinPopupMenuFav->addSeparator();
    addItem("NOpenFavNewTab", QStringLiteral("在新标签页打开"), [this] {
        const int index = IndexOf(m_popupButton);
        if (index >= 0)
            emit OpenFavorite(m_items.at(index).url);
    });
    addItem("NOpenFavNewWin", QStringLiteral("在新窗口打开"), [this] {
        const int index = IndexOf(m_popupButton);
        if (index >= 0)
            emit OpenFavoriteInNewWindow(m_items.at(index).url);
    });
}

TFavoritesBar::~TFavoritesBar()
{
    StopDragging();
    for (const QPointer<TCommonThread> &loader : qAsConst(m_loaders)) {
        if (loader)
            loader->wait();
    }
}

void TFavoritesBar::StopDragging()
{
    if (m_dragging)
        QApplication::restoreOverrideCursor();
    m_dragging = false;
}

// A hidden row with its layout; buttons added to it cost no relayout until it is shown.
QWidget *TFavoritesBar::NewButtonRow()
{
    auto *row = new QWidget(m_scroll->viewport());
    row->hide();
    m_buttonLayout = new QHBoxLayout(row);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(0);
    m_buttonLayout->addStretch();
    return row;
}

void TFavoritesBar::Rebuild(const QJsonValue &FixedFavorites)
{
    ++m_loadNumber; // a background read still under way would bring older rows
    Build(FixedFavorites, m_favorites.Reader()(), kMaxShownFavorites);
}

void TFavoritesBar::RebuildInBackground(const QJsonValue &FixedFavorites)
{
    const int number = ++m_loadNumber;
    auto *loader = new TCommonThread; // deletes itself once its single run has ended
    loader->RunCount = 1;
    loader->Interval = 0;
    loader->Synchronized = false;
    loader->SetMethod([this, read = m_favorites.Reader(), FixedFavorites, number] {
        // Moved, not shared: the bar writes into the list, which would copy all of it.
        QMetaObject::invokeMethod(
            this,
            [this, FixedFavorites, number, stored = read()]() mutable {
                if (number == m_loadNumber)
                    Build(FixedFavorites, std::move(stored), kButtonsPerSlice);
            },
            Qt::QueuedConnection);
    });
    m_loaders.removeAll(nullptr);
    m_loaders.append(loader);
    loader->start();
}

// A failed read keeps the stored favorites as they were last loaded.
void TFavoritesBar::Build(const QJsonValue &FixedFavorites, std::optional<QList<TFavInfo>> stored, int firstSlice)
{
    StopDragging();
    m_items.clear();
    m_images.resize(ImageMenuDefault + 1);
    // The new row replaces the old one whole, which goes with all its buttons.
    QWidget *row = NewButtonRow();

    const QJsonArray fixed = FixedFavorites.toArray();
    for (const QJsonValue &element : fixed) {
        const QJsonObject fav = element.toObject();
        AddItem(QString(), fav.value(QStringLiteral("fav_name")).toString(),
                fav.value(QStringLiteral("fav_url")).toString());
    }
    if (stored)
        m_favorites.SetFavs(std::move(*stored));
    m_nextStored = 0;
    m_filling = !AddStoredItems(firstSlice);
    const int build = ++m_buildNumber;
    m_scroll->setWidget(row);
    if (m_filling)
        FillLater(build);
    else
        FillMenu();
}

bool TFavoritesBar::AddStoredItems(int count)
{
    QList<TFavInfo> &favs = m_favorites.Favs();
    const int shown = std::min(favs.size(), kMaxShownFavorites);
    for (const int end = std::min(shown, m_nextStored + count); m_nextStored < end; ++m_nextStored) {
        TFavInfo &fav = favs[m_nextStored];
        AddItem(fav.id, fav.fav_name, fav.fav_url);
        fav.image_index = m_items.constLast().image;
    }
    return m_nextStored >= shown;
}

// The shown row takes the rest in slices, so that input and painting go on meanwhile.
void TFavoritesBar::FillLater(int build)
{
    QTimer::singleShot(0, this, [this, build] {
        if (build != m_buildNumber || !m_filling)
            return; // replaced by a newer build, or completed for an edit
        if (AddStoredItems(kButtonsPerSlice))
            FinishFilling();
        else
            FillLater(build);
    });
}

// The buttons of the later slices wait hidden: each one shown on its own would lay out the whole
// shown row again. Shown together under the hidden row, they cost one layout; nothing is painted
// in between.
void TFavoritesBar::FinishFilling()
{
    m_filling = false;
    QWidget *row = m_buttonLayout->parentWidget();
    const bool shown = row->isVisible();
    if (shown)
        row->hide();
    for (const TBarItem &item : qAsConst(m_items))
        item.button->show();
    if (shown)
        row->show();
    FillMenu();
}

// An edit works on every button and stored favorite of the bar: the rest are made first.
void TFavoritesBar::CompleteFilling()
{
    if (!m_filling)
        return;
    AddStoredItems(kMaxShownFavorites);
    FinishFilling();
}

void TFavoritesBar::AddItem(const QString &id, const QString &name, const QString &url)
{
    auto *button = new QToolButton(m_buttonLayout->parentWidget());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, button] {
        const int index = IndexOf(button);
        if (index >= 0)
            emit OpenFavorite(m_items.at(index).url);
    });
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint &pos) { ShowPopup(button, pos); });

    if (m_filling && m_buttonLayout->parentWidget()->isVisible())
        button->hide(); // until FinishFilling
    m_items.append({button, id, name, url, LoadIcon(url)});
    m_buttonLayout->insertWidget(m_items.size() - 1, button);
    ShowItem(m_items.constLast());
}

int TFavoritesBar::LoadIcon(const QString &url)
{
    const QString file = ProductDataFolder + FaviconFileName(url);
    if (!QFileInfo::exists(file)) {
        emit FaviconRequested(url, file);
        return ImageMenuDefault;
    }
    const auto image = LoadThumbnail(file, QString(), kImageSize, false);
    if (!image)
        return ImageMenuDefault;
    m_images.append(QIcon(QPixmap::fromImage(*image)));
    return m_images.size() - 1;
}

void TFavoritesBar::ShowItem(const TBarItem &item)
{
    const QString shown = ShownName(item.name);
    item.button->setText(Caption(shown));
    item.button->setIcon(m_images.at(item.image == ImageMenuDefault ? ImageButtonDefault : item.image));
    // At least what the button needs for icon, text and the skin's padding, or it cuts the text again.
    item.button->ensurePolished();
    item.button->setFixedWidth(
        qMax(fontMetrics().horizontalAdvance(shown) + kButtonExtraWidth, item.button->sizeHint().width()));
    item.button->setToolTip(Hint(item.name, item.url));
}

QString TFavoritesBar::ShownName(const QString &name) const
{
    return fontMetrics().elidedText(name, Qt::ElideRight, kMaxNameWidth);
}

int TFavoritesBar::IndexOf(const QObject *button) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).button == button)
            return i;
    }
    return -1;
}

QList<QToolButton *> TFavoritesBar::Buttons() const
{
    QList<QToolButton *> buttons;
    for (const TBarItem &item : m_items)
        buttons.append(item.button);
    return buttons;
}

void TFavoritesBar::BuildFavoritesMenu(QMenu *menu)
{
    menu->clear();
    if (!dynamic_cast<TScrollingMenuStyle *>(menu->style())) {
        auto *style = new TScrollingMenuStyle;
        style->setParent(menu);
        menu->setStyle(style);
    }
    // The shortcuts are only shown here; the main window's key handling serves them.
    menu->addAction(QStringLiteral("添加到收藏夹...\tCtrl+D"), this, &TFavoritesBar::AddFavoriteRequested);
    menu->addAction(QStringLiteral("整理收藏夹...\tCtrl+M"), this, &TFavoritesBar::ManageFavoritesRequested);
    menu->addSeparator();
    menu->addAction(QStringLiteral("导入/导出..."), this, &TFavoritesBar::ImportExportRequested);
    menu->addSeparator();
    menu->addAction(QStringLiteral("显示收藏夹/收起收藏夹\tCtrl+B"), this,
                    &TFavoritesBar::ToggleBarRequested);
    menu->addSeparator();
    m_menu = menu;
    FillMenu();
}

void TFavoritesBar::FillMenu()
{
    if (!m_menu)
        return;
    const QList<QAction *> actions = m_menu->actions();
    for (int i = kFixedMenuItems; i < actions.size(); ++i)
        delete actions.at(i);
    int shownStored = 0;
    for (const TBarItem &item : qAsConst(m_items)) {
        const QString url = item.url;
        m_menu->addAction(m_images.at(item.image), Caption(ShownName(item.name)), this,
                          [this, url] { emit OpenFavorite(url); });
        shownStored += item.IsUser() ? 1 : 0;
    }
    const int stored = m_favorites.Favs().size();
    if (stored > shownStored) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("更多收藏（共 %1 个）...").arg(stored), this,
                          &TFavoritesBar::ManageFavoritesRequested);
    }
}

void TFavoritesBar::ShowPopup(QToolButton *button, const QPoint &pos)
{
    const int index = IndexOf(button);
    if (index < 0)
        return;
    const bool user = m_items.at(index).IsUser();
    NCutUrl->setEnabled(user);
    NDelFav->setEnabled(user);
    NEditFav->setEnabled(user);
    m_popupButton = button;
    bsSkinPopupMenuFav->popup(button->mapToGlobal(pos));
}

void TFavoritesBar::NCopyUrlClick()
{
    const int index = IndexOf(m_popupButton);
    if (index >= 0)
        QGuiApplication::clipboard()->setText(m_items.at(index).url);
}

void TFavoritesBar::NCutUrlClick()
{
    NCopyUrlClick();
    NDelFavClick();
}

void TFavoritesBar::NDelFavClick()
{
    CompleteFilling();
    const int index = IndexOf(m_popupButton);
    if (index < 0 || !m_items.at(index).IsUser())
        return;
    const TBarItem item = m_items.at(index);
    if (!m_favorites.DeleteFavByUrl(item.url)) {
        ShowMessageBox(QStringLiteral("删除失败！"), MB_ICONWARNING);
        return;
    }
    const int stored = StoredIndex(item.id);
    if (stored >= 0)
        m_favorites.Favs().removeAt(stored);
    m_items.removeAt(index);
    delete item.button;
    FillMenu();
}

void TFavoritesBar::NEditFavClick()
{
    CompleteFilling();
    const int index = IndexOf(m_popupButton);
    if (index < 0 || !m_items.at(index).IsUser())
        return;
    TFormNewFav form(m_favorites, this);
    form.EditByUrl(m_items.at(index).name, m_items.at(index).url);
    // The bar may have been rebuilt while the dialog was open.
    if (form.exec() != QDialog::Accepted || IndexOf(m_popupButton) != index)
        return;
    TBarItem &item = m_items[index];
    item.name = form.Name();
    item.url = form.Url();
    const int stored = StoredIndex(item.id);
    if (stored >= 0) {
        m_favorites.Favs()[stored].fav_name = item.name;
        m_favorites.Favs()[stored].fav_url = item.url;
    }
    ShowItem(item);
    FillMenu();
}

int TFavoritesBar::StoredIndex(const QString &id) const
{
    const QList<TFavInfo> &favs = m_favorites.Favs();
    for (int i = 0; i < favs.size(); ++i) {
        if (favs.at(i).id == id)
            return i;
    }
    return -1;
}

bool TFavoritesBar::eventFilter(QObject *watched, QEvent *event)
{
    // Buttons see many other events (every relayout moves them all); only the mouse matters here.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const int index = IndexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);

    switch (type) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressPoint = mouse->pos();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            break;
        if (m_dragging)
            return true;
        const QPoint moved = mouse->pos() - m_pressPoint;
        if ((qAbs(moved.x()) < kDragThreshold && qAbs(moved.y()) < kDragThreshold) ||
            !m_items.at(index).IsUser())
            break;
        m_dragging = true;
        // A button that is not down gives no click on release, so the drop opens nothing.
        m_items.at(index).button->setDown(false);
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            StopDragging();
            Drop(index, static_cast<QMouseEvent *>(event)->globalPos());
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFavoritesBar::Drop(int dragged, const QPoint &globalPos)
{
    CompleteFilling();
    int target = -1;
    for (int i = 0; i < m_items.size() && target < 0; ++i) {
        const QToolButton *button = m_items.at(i).button;
        if (m_items.at(i).IsUser() && button->rect().contains(button->mapFromGlobal(globalPos)))
            target = i;
    }
    if (target < 0)
        return;
    const QToolButton *targetButton = m_items.at(target).button;
    const bool after = targetButton->mapFromGlobal(globalPos).x() > targetButton->width() / 2;
    const TBarItem moved = m_items.at(dragged);
    const QString targetId = m_items.at(target).id;

    if (target != dragged) {
        m_items.removeAt(dragged);
        m_buttonLayout->removeWidget(moved.button);
        const int place = IndexOf(targetButton) + (after ? 1 : 0);
        m_items.insert(place, moved);
        m_buttonLayout->insertWidget(place, moved.button);

        QList<TFavInfo> &favs = m_favorites.Favs();
        const int from = StoredIndex(moved.id);
        if (from >= 0) {
            const TFavInfo fav = favs.takeAt(from);
            const int to = StoredIndex(targetId);
            favs.insert(to < 0 ? favs.size() : to + (after ? 1 : 0), fav);
        }
    }
    FillMenu();

    // A failed batch leaves the stored order; the bar keeps showing the new one until a rebuild.
    // Every stored favorite, shown or not, in the list's new order.
    QStringList ids;
    for (const TFavInfo &fav : qAsConst(m_favorites.Favs()))
        ids.append(fav.id);
    m_favorites.RankFavs(ids);
}

void TFavoritesBar::UpdateScrollArrows()
{
    const bool overflow = m_scroll->horizontalScrollBar()->maximum() > 0;
    m_scrollLeft->setVisible(overflow);
    m_scrollRight->setVisible(overflow);
}
