// The favorites bar on a real store, shown offscreen and driven with real mouse events.
#include "browser/favorites_history/favorites_bar.h"
#include "browser/favorites_history/form_new_fav.h"
#include "common/global.h"
#include "common/qrn_function.h"
#include "tests/favorites_history/favorites_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace
{

QJsonArray Fixed(const QStringList &names)
{
    QJsonArray fixed;
    for (const QString &name : names)
        fixed.append(QJsonObject{{"fav_name", name}, {"fav_url", "http://" + name + ".example/"}});
    return fixed;
}

// Reads the button texts in list order. The tests compare this list with expected names, so any
// cutting or escaping done to a caption shows up here.
QStringList Captions(const QList<QToolButton *> &buttons)
{
    QStringList captions;
    for (const QToolButton *button : buttons)
        captions << button->text();
    return captions;
}

// Delivers a synthetic mouse event straight to the widget, without the window system, at the
// widget-local point that matches globalPos.
void SendMouse(QWidget *receiver, QEvent::Type type, const QPoint &globalPos, Qt::MouseButtons held)
{
    // A move carries no button of its own and reports only what is held. A press or release names
    // the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, receiver->mapFromGlobal(globalPos), globalPos, button, held, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

// Press on the button, move (the pressed button keeps the mouse), release.
void DragTo(QToolButton *button, const QPoint &globalTarget)
{
    // The press lands 4 px in from the left edge at mid-height, so it hits the button itself. All
    // three later events go to this same button, as a grabbing press would route them.
    const QPoint start = button->mapToGlobal(QPoint(4, button->height() / 2));
    SendMouse(button, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The halfway step means the bar sees a move in progress before the final position, not a jump
    // straight to the target.
    SendMouse(button, QEvent::MouseMove, (start + globalTarget) / 2, Qt::LeftButton);
    SendMouse(button, QEvent::MouseMove, globalTarget, Qt::LeftButton);
    // The release reports no buttons held because the left one has just been let go.
    SendMouse(button, QEvent::MouseButtonRelease, globalTarget, Qt::NoButton);
}

// Opens the bar's context menu for a button with a mouse-reason event at (3, 3), then finds the
// popup by object name among the bar's children. It returns null if the bar made none.
QMenu *PopupFor(TFavoritesBar &bar, QToolButton *button)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(button, &event);
    return bar.findChild<QMenu *>(QStringLiteral("bsSkinPopupMenuFav"));
}

// Looks an action up by object name in the popup. Callers that trigger the result directly rely on
// the item existing.
QAction *PopupItem(QMenu *popup, const char *name)
{
    return popup->findChild<QAction *>(QLatin1String(name));
}

} // namespace

// Each test gets a fresh store and icon folder in init and builds the bar itself, either through
// MakeBar or directly. The bar is built on the store's favorites, so cleanup destroys the bar
// first.
class FavoritesBarTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serviceFavoritesThenStoredOnes();
    void backgroundRebuildShowsTheLatestCall();
    void deletingWhileFillingKeepsEveryOtherFavorite();
    void longNameIsCutHintIsWhole();
    void iconsFromFilesMissingOnesRequested();
    void dropReorders_data();
    void dropReorders();
    void shortMoveIsAClickServiceNeverDrags();
    void removingKeepsEveryButtonOnItsOwnFavorite_data();
    void removingKeepsEveryButtonOnItsOwnFavorite();
    void editChangesButtonInPlace();
    void buttonsThatDoNotFitScroll();
    void namesShowAsWritten_data();
    void namesShowAsWritten();
    void thousandsOfFavoritesMenuScrolls();

private:
    // Three stored favorites u1..u3.
    void AddStored();
    // The three stored favorites and a shown bar with the given service favorites.
    void MakeBar(const QStringList &service);
    // Runs the action and returns the first argument of every OpenFavorite signal emitted
    // meanwhile, in emission order. The spy exists only for this call, so earlier clicks are never
    // counted.
    QStringList OpenedBy(const std::function<void()> &action);
    // Returns the favorite entries of a menu built by BuildFavoritesMenu, skipping its seven fixed
    // leading actions.
    QStringList MenuFavorites(QMenu &menu) const;

    // Provides the root folder that both the icon folder and the store are built under.
    TestEnv m_env;
    std::unique_ptr<FavStore> m_store;
    // Declared after m_store, so even without cleanup the bar would be destroyed before the store
    // it refers to.
    std::unique_ptr<TFavoritesBar> m_bar;
};

void FavoritesBarTest::init()
{
    // ProductDataFolder is the global folder where icon files are looked up. Naming it after the
    // running test function keeps icon files written by one test out of every other test.
    ProductDataFolder = m_env.root() + QStringLiteral("icons-%1/").arg(QTest::currentTestFunction());
    QDir().mkpath(ProductDataFolder);
    // A new store for every test. The comparisons below expect it to hold only what the test
    // itself adds.
    m_store = std::make_unique<FavStore>(m_env);
}

void FavoritesBarTest::cleanup()
{
    // The bar goes first because it holds the store's favorites.
    m_bar.reset();
    m_store.reset();
}

void FavoritesBarTest::AddStored()
{
    // All three share ranking "65535", so the tests expect them to load in insertion order: u1,
    // u2, u3.
    for (const char *name : {"u1", "u2", "u3"})
        QVERIFY(m_store->favorites.AddFav(name, "http://" + QString(name) + ".example/", "65535"));
}

void FavoritesBarTest::MakeBar(const QStringList &service)
{
    AddStored();
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    // At 900 px the five or six buttons used here all fit; buttonsThatDoNotFitScroll checks that
    // the scroll arrow stays hidden at this width.
    m_bar->resize(900, 30);
    m_bar->show();
    // Real geometry is needed before mapToGlobal positions mean anything to the drag tests.
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    m_bar->Rebuild(Fixed(service));
    // Lets the rebuilt buttons be laid out before their positions are read.
    QApplication::processEvents();
}

QStringList FavoritesBarTest::OpenedBy(const std::function<void()> &action)
{
    QSignalSpy opened(m_bar.get(), &TFavoritesBar::OpenFavorite);
    action();
    QStringList urls;
    for (const QList<QVariant> &args : opened)
        urls << args.constFirst().toString();
    return urls;
}

QStringList FavoritesBarTest::MenuFavorites(QMenu &menu) const
{
    QStringList items;
    const QList<QAction *> actions = menu.actions();
    // Index 7 is the first favorite. The seven actions before it are the fixed entries listed in
    // serviceFavoritesThenStoredOnes: two items, a separator, one item, a separator, one item, a
    // separator.
    for (int i = 7; i < actions.size(); ++i)
        items << actions.at(i)->text();
    return items;
}

void FavoritesBarTest::serviceFavoritesThenStoredOnes()
{
    MakeBar({"s1", "s2"});
    QMenu menu;
    // The menu is built before the second rebuild, so the check below shows that the menu follows
    // later rebuilds.
    m_bar->BuildFavoritesMenu(&menu);
    m_bar->Rebuild(Fixed({"s1", "s2"})); // a second rebuild replaces everything

    const QStringList order{"s1", "s2", "u1", "u2", "u3"};
    // Taken after the rebuild that stays; these are the buttons clicked below.
    const QList<QToolButton *> buttons = m_bar->Buttons();
    QCOMPARE(Captions(buttons), order);
    QApplication::processEvents();
    // Left-to-right order in the bar's own coordinates must match the caption order.
    for (int i = 1; i < buttons.size(); ++i)
        QVERIFY(buttons.at(i - 1)->mapTo(m_bar.get(), QPoint()).x() <
                buttons.at(i)->mapTo(m_bar.get(), QPoint()).x());

    QStringList fixed;
    // Separators are written as "-" so the whole fixed part can be compared as a single list.
    for (int i = 0; i < 7; ++i)
        fixed << (menu.actions().at(i)->isSeparator() ? QStringLiteral("-") : menu.actions().at(i)->text());
    QCOMPARE(fixed, (QStringList{"添加到收藏夹...\tCtrl+D", "整理收藏夹...\tCtrl+M", "-", "导入/导出...", "-",
                                 "显示收藏夹/收起收藏夹\tCtrl+B", "-"}));
    QCOMPARE(MenuFavorites(menu), order);

    // Button 1 is the second service favorite, s2.
    QCOMPARE(OpenedBy([&] { buttons.at(1)->click(); }), QStringList{"http://s2.example/"});
    // Entry 7 + 2 comes after s1 and s2, so it is the first stored favorite, u1.
    QCOMPARE(OpenedBy([&] { menu.actions().at(7 + 2)->trigger(); }), QStringList{"http://u1.example/"});
    QSignalSpy manage(m_bar.get(), &TFavoritesBar::ManageFavoritesRequested);
    // Action 1 is the organize entry. It asks for the manage window rather than opening an
    // address.
    menu.actions().at(1)->trigger();
    QCOMPARE(manage.size(), 1);

    // An empty JSON value means no service favorites, so only the stored ones remain on both the
    // bar and the menu.
    m_bar->Rebuild(QJsonValue());
    QCOMPARE(Captions(m_bar->Buttons()), (QStringList{"u1", "u2", "u3"}));
    QCOMPARE(MenuFavorites(menu), (QStringList{"u1", "u2", "u3"}));
}

// The stored favorites are read on a worker; the bar and its menu take them once they arrive,
// and of two rebuilds asked for in a row the later one is what stays.
void FavoritesBarTest::backgroundRebuildShowsTheLatestCall()
{
    MakeBar({});
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    // u4 is added after the bar was filled, so only a later rebuild can show it.
    QVERIFY(m_store->favorites.AddFav("u4", "http://u4.example/", "65535"));

    // The two calls run back to back with no event loop turn between them; only the second one's
    // service list must survive.
    m_bar->RebuildInBackground(Fixed({"s1"}));
    m_bar->RebuildInBackground(Fixed({"s2"}));
    const QStringList latest{"s2", "u1", "u2", "u3", "u4"};
    // Polls, while processing events, until the worker's result has reached the bar, or the
    // polling times out.
    QTRY_COMPARE(Captions(m_bar->Buttons()), latest);
    QCOMPARE(MenuFavorites(menu), latest);
    QCOMPARE(m_store->favorites.Favs().size(), 4);
    QCOMPARE(OpenedBy([&] { m_bar->Buttons().constLast()->click(); }), QStringList{"http://u4.example/"});
}

// A background rebuild of many favorites makes their buttons over several turns of the event
// loop; one deleted before the last are there leaves every other one on a button of its own.
void FavoritesBarTest::deletingWhileFillingKeepsEveryOtherFavorite()
{
    QList<TFavInfo> favs;
    QStringList names, urls;
    for (int i = 0; i < 250; ++i) {
        TFavInfo fav;
        fav.fav_name = QStringLiteral("f%1").arg(i);
        fav.fav_url = QStringLiteral("http://f%1.example/").arg(i);
        // Equal rankings everywhere, so the expected order f0..f249 is the order of insertion.
        fav.ranking = "0";
        favs.append(fav);
        names.append(fav.fav_name);
        urls.append(fav.fav_url);
    }
    QVERIFY(m_store->favorites.AddFavs(favs));
    // The bar is never shown here; buttons are made for it all the same.
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    m_bar->RebuildInBackground(QJsonValue());
    // Blocks until the first slice of buttons has been added.
    while (m_bar->Buttons().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QVERIFY(m_bar->Buttons().size() < names.size()); // the first slice only

    // Deletes f0 through its own button's popup while later slices are still pending.
    QMenu *popup = PopupFor(*m_bar, m_bar->Buttons().at(0));
    QVERIFY(popup);
    PopupItem(popup, "NDelFav")->trigger();
    popup->hide();
    // The expected lists drop f0, and every later favorite shifts down by one position.
    names.removeFirst();
    urls.removeFirst();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents(); // a slice still due adds nothing twice
    QCOMPARE(Captions(m_bar->Buttons()), names);
    QCOMPARE(MenuFavorites(menu), names);
    // Clicking every button in order must give exactly the remaining addresses. A button left on a
    // shifted index would open a neighbour's address instead.
    QCOMPARE(OpenedBy([&] {
                 for (QToolButton *button : m_bar->Buttons())
                     button->click();
             }),
             urls);
}

void FavoritesBarTest::longNameIsCutHintIsWhole()
{
    // The tags in the name must show as text, both in the caption and in the hint.
    const QString name = "<b>A favorite whose name is far wider than fifty pixels</b>";
    const QString url = "http://long.example/?a=1&b=2";
    QVERIFY(m_store->favorites.AddFav(name, url, "1"));
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    m_bar->Rebuild(QJsonValue());

    QToolButton *button = m_bar->Buttons().constFirst();
    const QFontMetrics metrics = m_bar->fontMetrics();
    const QString shown = button->text();
    // U+2026 is the ellipsis. The caption must be a true prefix of the name followed by it.
    QVERIFY(shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1)) && shown.size() < name.size());
    QVERIFY(metrics.horizontalAdvance(shown) <= 50);
    // At least 30 px wider than the cut text, leaving room for the icon and margins.
    QVERIFY(button->width() >= metrics.horizontalAdvance(shown) + 30);
    QCOMPARE(MenuFavorites(menu), QStringList{shown});

    QTextDocument hint;
    // The hint is parsed as HTML. Getting the name's tags and the address's "&" back as plain text
    // means both were escaped, and the line break between them reads back as QChar::LineSeparator.
    hint.setHtml(button->toolTip());
    QCOMPARE(hint.toPlainText().replace(QChar::LineSeparator, '\n'), name + "\n" + url);
}

void FavoritesBarTest::iconsFromFilesMissingOnesRequested()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // u2 gets a valid 32x32 red PNG at the path FaviconFileName derives for it inside
    // ProductDataFolder.
    QVERIFY(icon.save(ProductDataFolder + FaviconFileName("http://u2.example/"), "PNG"));
    QFile broken(ProductDataFolder + FaviconFileName("http://u3.example/"));
    // u3's file exists but holds HTML, so it cannot be decoded as an image.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<html>not an icon</html>") > 0);
    broken.close();

    AddStored();
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    QSignalSpy requested(m_bar.get(), &TFavoritesBar::FaviconRequested);
    m_bar->Rebuild(QJsonValue());

    // Only the missing file is asked for; the unreadable one keeps the default picture.
    QCOMPARE(requested.size(), 1);
    // The request carries the page address and the full path its icon file should be written to.
    QCOMPARE(
        requested.constFirst(),
        (QList<QVariant>{"http://u1.example/", ProductDataFolder + FaviconFileName("http://u1.example/")}));
    QCOMPARE(m_bar->ImageListFav().size(), 3);
    const QList<TFavInfo> &favs = m_store->favorites.Favs();
    // u1 (missing) and u3 (unreadable) share index 1, while u2's loaded icon was appended at index
    // 2.
    QCOMPARE((QList<int>{favs.at(0).image_index, favs.at(1).image_index, favs.at(2).image_index}),
             (QList<int>{1, 2, 1}));
    // The 32x32 file drawn at 18x18 is still red at its centre, so index 2 really holds u2's file.
    QCOMPARE(m_bar->ImageListFav().at(2).pixmap(18, 18).toImage().pixelColor(9, 9), QColor(Qt::red));
}

void FavoritesBarTest::dropReorders_data()
{
    QTest::addColumn<int>("dragged"); // button positions, the two service favorites first
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("rightHalf");
    QTest::addColumn<QStringList>("order");
    // Indices count the two service buttons first, so 2 is u1 and 4 is u3. Dropping on a right
    // half places the dragged favorite after the target, and a left half places it before.
    QTest::newRow("user 1 on the right half of user 3") << 2 << 4 << true << QStringList{"u2", "u3", "u1"};
    QTest::newRow("user 3 on the left half of user 1") << 4 << 2 << false << QStringList{"u3", "u1", "u2"};
    // The left half of the next button is the same place, so the order is unchanged; the rankings
    // are still rewritten, from 65535 to 1, 2, 3.
    QTest::newRow("user 1 on the left half of user 2") << 2 << 3 << false << QStringList{"u1", "u2", "u3"};
    QTest::newRow("user 2 on itself") << 3 << 3 << true << QStringList{"u1", "u2", "u3"};
}

// A drop moves the button and its menu item, writes rankings 1, 2, 3 in the new order, and
// opens nothing.
void FavoritesBarTest::dropReorders()
{
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(bool, rightHalf);
    QFETCH(QStringList, order);
    MakeBar({"s1", "s2"});
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);

    const QList<QToolButton *> before = m_bar->Buttons();
    QToolButton *onto = before.at(target);
    // The drop point is 3 px inside the chosen edge, at mid-height.
    const QPoint drop = onto->mapToGlobal(QPoint(rightHalf ? onto->width() - 3 : 3, onto->height() / 2));
    // A drag must not also count as a click.
    QCOMPARE(OpenedBy([&] { DragTo(before.at(dragged), drop); }), QStringList());
    QApplication::processEvents();

    const QStringList shown = QStringList{"s1", "s2"} + order;
    QCOMPARE(Captions(m_bar->Buttons()), shown);
    QCOMPARE(MenuFavorites(menu), shown);
    QStringList loaded;
    for (const TFavInfo &fav : m_store->favorites.Favs())
        loaded << fav.fav_name;
    QCOMPARE(loaded, order);
    QList<QStringList> rows;
    for (int i = 0; i < order.size(); ++i)
        rows.append({order.at(i), "http://" + order.at(i) + ".example/", QString::number(i + 1)});
    QCOMPARE(StoredRows(m_store->db), rows);
    for (int i = 1; i < shown.size(); ++i)
        QVERIFY(m_bar->Buttons().at(i - 1)->x() < m_bar->Buttons().at(i)->x());
}

void FavoritesBarTest::shortMoveIsAClickServiceNeverDrags()
{
    MakeBar({"s1"});
    const QList<QToolButton *> buttons = m_bar->Buttons();
    const QList<QStringList> stored = StoredRows(m_store->db);

    // Four pixels both ways is still a click.
    QToolButton *user1 = buttons.at(1);
    // Relative to DragTo's press point this is 4 px right and 4 px down, which still counts as a
    // click and opens u1.
    const QPoint nearby = user1->mapToGlobal(QPoint(8, user1->height() / 2 + 4));
    QCOMPARE(OpenedBy([&] { DragTo(user1, nearby); }), QStringList{"http://u1.example/"});

    // A service favorite is never dragged, whatever the distance.
    QToolButton *user3 = buttons.at(3);
    // The right edge of u3 is far enough to be a drag for a stored favorite. Dragging the service
    // button s1 there must neither open nor move anything.
    const QPoint far = user3->mapToGlobal(QPoint(user3->width() - 3, user3->height() / 2));
    QCOMPARE(OpenedBy([&] { DragTo(buttons.at(0), far); }), QStringList());

    // The same button objects in the same order, and untouched rows, show that nothing was rebuilt
    // or re-ranked.
    QCOMPARE(m_bar->Buttons(), buttons);
    QCOMPARE(StoredRows(m_store->db), stored);
}

void FavoritesBarTest::removingKeepsEveryButtonOnItsOwnFavorite_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("clipboard");
    // Delete must leave the clipboard alone; cut must put the favorite's address on it.
    QTest::newRow("delete") << "NDelFav"
                            << "unchanged";
    QTest::newRow("cut") << "NCutUrl"
                         << "http://u1.example/";
}

// Removing the first stored favorite from the bar removes it from store, list and menu; every
// remaining button and menu item, service ones included, still opens its own address.
void FavoritesBarTest::removingKeepsEveryButtonOnItsOwnFavorite()
{
    QFETCH(QString, item);
    QFETCH(QString, clipboard);
    // A known value, so a delete that wrongly wrote to the clipboard would be noticed.
    QGuiApplication::clipboard()->setText("unchanged");
    MakeBar({"s1"});
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);

    QMenu *popup = PopupFor(*m_bar, m_bar->Buttons().at(0));
    QVERIFY(popup);
    // A service favorite can only be copied: its delete, cut and edit items are disabled.
    QVERIFY(!PopupItem(popup, "NDelFav")->isEnabled() && !PopupItem(popup, "NCutUrl")->isEnabled() &&
            !PopupItem(popup, "NEditFav")->isEnabled() && PopupItem(popup, "NCopyUrl")->isEnabled());
    popup->hide();

    // Button 1 is u1, the first stored favorite.
    popup = PopupFor(*m_bar, m_bar->Buttons().at(1));
    QVERIFY(PopupItem(popup, "NDelFav")->isEnabled());
    PopupItem(popup, qPrintable(item))->trigger();
    popup->hide();

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(StoredUrls(m_store->db), (QStringList{"http://u2.example/", "http://u3.example/"}));
    QCOMPARE(m_store->favorites.Favs().size(), 2);
    QCOMPARE(Captions(m_bar->Buttons()), (QStringList{"s1", "u2", "u3"}));
    QCOMPARE(MenuFavorites(menu), (QStringList{"s1", "u2", "u3"}));
    const QStringList urls{"http://s1.example/", "http://u2.example/", "http://u3.example/"};
    // Real press and release events this time, not QAbstractButton::click.
    QCOMPARE(OpenedBy([&] {
                 for (QToolButton *button : m_bar->Buttons())
                     QTest::mouseClick(button, Qt::LeftButton);
             }),
             urls);
    QCOMPARE(OpenedBy([&] {
                 for (int i = 7; i < menu.actions().size(); ++i)
                     menu.actions().at(i)->trigger();
             }),
             urls);
    // Button 2 is u3; opening it in a new tab goes through the same OpenFavorite signal.
    QCOMPARE(
        OpenedBy([&] { PopupItem(PopupFor(*m_bar, m_bar->Buttons().at(2)), "NOpenFavNewTab")->trigger(); }),
        QStringList{"http://u3.example/"});
}

void FavoritesBarTest::editChangesButtonInPlace()
{
    MakeBar({});
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    // The edit item's trigger does not return until the dialog closes, so the form is filled in by
    // a zero-delay timer that runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<TFormNewFav *>(QApplication::activeModalWidget());
        QVERIFY(form);
        // The surrounding spaces are expected to be trimmed, leaving "new".
        form->findChild<QLineEdit *>("EditName")->setText("  new  ");
        form->findChild<QLineEdit *>("EditUrl")->setText("http://new.example/");
        form->findChild<QPushButton *>("ButtonOk")->click();
    });
    // With no service favorites, button 1 is u2.
    PopupItem(PopupFor(*m_bar, m_bar->Buttons().at(1)), "NEditFav")->trigger();

    QToolButton *button = m_bar->Buttons().at(1);
    QCOMPARE(button->text(), QStringLiteral("new"));
    QCOMPARE(MenuFavorites(menu), (QStringList{"u1", "new", "u3"}));
    QCOMPARE(m_store->favorites.Favs().at(1).fav_url, QStringLiteral("http://new.example/"));
    // The edit keeps the favorite's ranking; only the name and address change.
    QCOMPARE(StoredRows(m_store->db).at(1), (QStringList{"new", "http://new.example/", "65535"}));
    QCOMPARE(OpenedBy([&] { button->click(); }), QStringList{"http://new.example/"});
}

void FavoritesBarTest::buttonsThatDoNotFitScroll()
{
    MakeBar({"s1", "s2", "s3"});
    QToolButton *right = nullptr;
    // The scroll arrow is a child tool button with a right arrow, not part of Buttons().
    for (QToolButton *button : m_bar->findChildren<QToolButton *>()) {
        if (button->arrowType() == Qt::RightArrow)
            right = button;
    }
    QVERIFY(right);
    QVERIFY(!right->isVisible()); // everything fits

    // Three button widths cannot hold all six buttons, so the arrow must appear.
    m_bar->resize(m_bar->Buttons().constFirst()->width() * 3, 30);
    QTRY_VERIFY(right->isVisible());
    QToolButton *first = m_bar->Buttons().constFirst();
    const int before = first->mapTo(m_bar.get(), QPoint()).x();
    right->click();
    // Scrolling right moves the content left, so the first button's x within the bar decreases.
    QTRY_VERIFY(first->mapTo(m_bar.get(), QPoint()).x() < before);
}

void FavoritesBarTest::namesShowAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownStart"); // what the button shows, up to an ellipsis
    QTest::newRow("ampersand") << "A&B"
                               << "A&B";
    // Only the prefix "R&" is checked; the full comparison below undoes "&&" escaping in the
    // caption.
    QTest::newRow("doubled ampersand") << "R&&D"
                                       << "R&";
    // Fitting once took minutes for such a name; it is also stored cut.
    QTest::newRow("100,000 characters of mixed scripts")
        << QString::fromUtf8("中文Latin한국어😀").repeated(10000) << QString::fromUtf8("中");
}

// Button and menu captions read as the name is written: "&" makes no mnemonic.
void FavoritesBarTest::namesShowAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, shownStart);
    QVERIFY(m_store->favorites.AddFav(name, "http://amp.example/", "1"));
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    m_bar->Rebuild(QJsonValue());

    // The expected caption is the name cut to 50 px with the bar's own font, the same rule
    // longNameIsCutHintIsWhole checks.
    const QString expected = m_bar->fontMetrics().elidedText(name, Qt::ElideRight, 50);
    QVERIFY(expected.startsWith(shownStart));
    // Wide enough for its icon and text, so the button never cuts the text a second time.
    QToolButton *button = m_bar->Buttons().constFirst();
    QVERIFY(button->width() >= button->sizeHint().width());
    for (const QString &caption : {m_bar->Buttons().constFirst()->text(), menu.actions().at(7)->text()}) {
        // No mnemonic means every literal "&" in the caption has been doubled.
        QVERIFY2(QKeySequence::mnemonic(caption).isEmpty(), qPrintable(caption));
        QCOMPARE(QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&")), expected);
    }
    // The stored name itself is cut to the store's maximum length, not only the caption.
    QVERIFY(m_store->favorites.Favs().constFirst().fav_name.size() <= TFavorites::kMaxNameLength);
}

// With thousands of favorites the submenu is one scrolling column no taller than the screen; beyond
// 2,000 the bar and menu end and the menu's last item opens the organize window.
void FavoritesBarTest::thousandsOfFavoritesMenuScrolls()
{
    QList<TFavInfo> favs;
    for (int i = 0; i < 2500; ++i) {
        TFavInfo fav;
        fav.fav_name = QStringLiteral("favorite %1").arg(i);
        fav.fav_url = QStringLiteral("http://%1.example/").arg(i);
        fav.ranking = "0"; // as an imported file can give: the order is the ids'
        favs.append(fav);
    }
    QVERIFY(m_store->favorites.AddFavs(favs));
    m_bar = std::make_unique<TFavoritesBar>(m_store->favorites, QIcon());
    QMenu menu;
    m_bar->BuildFavoritesMenu(&menu);
    m_bar->resize(900, 30);
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    m_bar->Rebuild(QJsonValue());
    // Of the 2500 favorites, only 2000 get buttons.
    QCOMPARE(m_bar->Buttons().size(), 2000);
    // Seven fixed entries, 2000 favorites and two more actions at the end; the last of these
    // stands for the rest.
    QCOMPARE(menu.actions().size(), 7 + 2000 + 2);
    QAction *more = menu.actions().constLast();
    QCOMPARE(more->text(), QStringLiteral("更多收藏（共 2500 个）..."));
    QSignalSpy manage(m_bar.get(), &TFavoritesBar::ManageFavoritesRequested);
    more->trigger();
    QCOMPARE(manage.size(), 1);

    // Showing the menu gives it real geometry, so its height and column layout can be checked.
    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QRect screen = menu.screen()->availableGeometry();
    QVERIFY(menu.height() <= screen.height());
    QVERIFY(menu.width() < screen.width() / 2);
    const int left = menu.actionGeometry(menu.actions().at(7)).left();
    // The first favorite and the last item share a left edge, so they are in one column rather
    // than wrapped into several.
    QCOMPARE(menu.actionGeometry(more).left(), left);
    menu.hide();

    // A drop re-ranks every stored favorite, so those not shown stay behind the shown ones.
    QApplication::processEvents();
    // Dropping button 0 on the right half of button 2 gives the order 1, 2, 0, 3 and so on.
    QToolButton *onto = m_bar->Buttons().at(2);
    DragTo(m_bar->Buttons().at(0), onto->mapToGlobal(QPoint(onto->width() - 3, onto->height() / 2)));
    const QStringList urls = StoredUrls(m_store->db);
    QCOMPARE(urls.mid(0, 4), (QStringList{"http://1.example/", "http://2.example/", "http://0.example/",
                                          "http://3.example/"}));
    // favorite 2499 had no button, yet after the re-ranking it is still stored last.
    QCOMPARE(urls.constLast(), QStringLiteral("http://2499.example/"));
}

// QTEST_MAIN creates the application object that these widget tests need and runs each private
// slot in turn, with init before and cleanup after every test.
QTEST_MAIN(FavoritesBarTest)
#include "favorites_bar_test.moc"
