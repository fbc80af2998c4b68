// Favorites in the running main window: the bar and its menu after start, icons arriving,
// adding the current page, opening a favorite, showing and hiding the bar, organizing.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/favicon.h"
#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/favorites_history/form_add_to_fav.h"
#include "browser/favorites_history/form_manage_fav.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/page_control.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <utility>

namespace
{

// Runs action on the first modal window of type Dialog once it is up.
template <typename Dialog> void WhenModal(QTimer &timer, std::function<void(Dialog *)> action)
{
    // The dialog's exec blocks the caller, so a 20 ms timer fires inside that modal loop. The
    // timer is captured by reference and must outlive the dialog.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&timer, action] {
        // Only the active modal widget is tried. A modal of another type, or a dialog not yet
        // visible, makes the tick do nothing.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action, so the action runs once even when it spins the event loop or
        // opens further modals.
        timer.stop();
        action(dialog);
    });
    timer.start();
}

// The times at which the main window receives the favorites messages.
class MessageLog : public QObject
{
public:
    explicit MessageLog(QObject *form)
    {
        // The clock starts before the filter is installed, so every logged time counts from the
        // log's construction.
        m_clock.start();
        form->installEventFilter(this);
    }
    QList<QPair<int, qint64>> received; // message (2035 with kind 0 as 2035), milliseconds

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const int type = int(event->type());
        const bool favoriteIcon =
            type == WM_FAVICON_READY && static_cast<TPlainMessage *>(event)->param() == FaviconOfFavorite;
        if (type == WM_REBUILD_FAVORITES || favoriteIcon)
            received.append({type, m_clock.elapsed()});
        // Returning false lets the window handle every message; the log only records it.
        return false;
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

// Each test starts a main window on a data file that holds three stored favorites. The pages
// a.html, b.html and c.html and their shared icon are served by one local server made in
// initTestCase.
class TestFavoritesWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void barAndMenuListStoredFavoritesInRankingOrder();
    void arrivingIconsRebuildTheBarThreeSecondsLater();
    void addingTheCurrentPage_data();
    void addingTheCurrentPage();
    void favoriteOpensInBlankIdleTabOrNewTab_data();
    void favoriteOpensInBlankIdleTabOrNewTab();
    void ctrlBShowsAndHidesTheBar();
    void organizerOpensOnceAndItsChangesRebuildTheBar();

private:
    TFormMain &form() const { return *m_fixture->form; }
    TFavoritesBar *bar() const { return form().FavoritesBar; }
    TPageControl *pages() const { return form().FrameBrowser1->PageControl1; }
    QStringList barCaptions() const;
    QStringList menuCaptions() const;
    QString url(const char *page) const { return m_server->url(QLatin1String(page)); }

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<MessageLog> m_messages;
};

void TestFavoritesWiring::initTestCase()
{
    // Titles short enough to show uncut on a bar button.
    const std::pair<const char *, const char *> pages[] = {{"a", "Ant"}, {"b", "Bee"}, {"c", "Cat"}};
    for (const auto &[page, title] : pages) {
        QVERIFY(m_site.write(QStringLiteral("%1.html").arg(QLatin1String(page)),
                             QStringLiteral("<html><head><title>%1</title></head><body>%1</body></html>")
                                 .arg(QLatin1String(title))
                                 .toUtf8()));
    }
    // The site gets a red icon, which the favorites' icon fetches can find on the same server.
    QVERIFY(writeFavicon(m_site, Qt::red));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

// Three stored favorites whose rankings sort differently as numbers and as text.
void TestFavoritesWiring::init()
{
    // Settings 13 at "0" and an empty setting 3 give the same quiet start as in the other shell
    // tests.
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("1")}});
    {
        // A separate TDb writes the favorites before any window exists. The scope closes it before
        // the window opens the same file.
        TDb setup;
        QVERIFY(setup.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        TFavorites favorites(setup);
        // As numbers the rankings order Alpha (1), Bravo (2), Delta (10). Compared as text, "10"
        // would sort before "2" and put Delta second, so the expected order shows that they are
        // compared as numbers.
        QVERIFY(favorites.AddFav(QStringLiteral("Bravo"), url("b.html"), QStringLiteral("2")));
        QVERIFY(favorites.AddFav(QStringLiteral("Delta"), url("c.html"), QStringLiteral("10")));
        QVERIFY(favorites.AddFav(QStringLiteral("Alpha"), url("a.html"), QStringLiteral("1")));
    }
    // The window is constructed here rather than by start, so the message log is attached before
    // show and sees every message from the first one.
    m_fixture->form = std::make_unique<TFormMain>(m_fixture->db, QString());
    m_messages = std::make_unique<MessageLog>(m_fixture->form.get());
    m_fixture->form->show();
    QVERIFY(QTest::qWaitFor([this] { return form().InitDone.load(); }, 20000));
    // The stored favorites are read off the interface thread; the bar fills once they are there.
    QVERIFY(QTest::qWaitFor([this] { return bar() && bar()->Buttons().size() == 3; }, 20000));
}

void TestFavoritesWiring::cleanup()
{
    // The log is dropped first, while the window it filters still exists.
    m_messages.reset();
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

QStringList TestFavoritesWiring::barCaptions() const
{
    QStringList captions;
    for (const QToolButton *button : bar()->Buttons())
        captions.append(button->text());
    return captions;
}

QStringList TestFavoritesWiring::menuCaptions() const
{
    QStringList captions;
    const QList<QAction *> items = form().bsSkinPopupMenuBrowser1->NPopFav->actions();
    // The favorites begin at entry 7 of the favorites menu, and the entries before it are skipped.
    for (int i = 7; i < items.size(); ++i)
        captions.append(items.at(i)->text());
    return captions;
}

void TestFavoritesWiring::barAndMenuListStoredFavoritesInRankingOrder()
{
    QVERIFY(bar());
    QCOMPARE(bar()->parentWidget(), form().FrameBrowser1->bsSkinPanelFav);
    QCOMPARE(bar()->objectName(), QStringLiteral("bsSkinToolBarFav"));
    const QStringList expected{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Delta")};
    QCOMPARE(barCaptions(), expected);
    // The first button is Alpha, ranked 1, and its tooltip carries its address.
    QVERIFY(bar()->Buttons().constFirst()->toolTip().contains(url("a.html")));
    QCOMPARE(menuCaptions(), expected);
}

void TestFavoritesWiring::arrivingIconsRebuildTheBarThreeSecondsLater()
{
    // Image 0 and 1 are the default icons; a rebuild after the fetches adds one per favorite.
    QCOMPARE(bar()->ImageListFav().size(), 2);
    // The two default icons plus one for each of the three favorites give 5 images.
    QTRY_COMPARE_WITH_TIMEOUT(bar()->ImageListFav().size(), 5, 15000);

    const QList<QPair<int, qint64>> &received = m_messages->received;
    QVERIFY(!received.isEmpty());
    // The last logged message must be the rebuild, so no icon arrived after it.
    QCOMPARE(received.constLast().first, int(WM_REBUILD_FAVORITES));
    // Keeps the time of the last icon message; -1 remains if none came, which the next check
    // rejects.
    qint64 lastIcon = -1;
    for (const auto &message : received) {
        if (message.first == WM_FAVICON_READY)
            lastIcon = message.second;
    }
    QVERIFY(lastIcon >= 0);
    // Not before three seconds (a coarse timer may fire up to 5 % early); how much later depends
    // on the machine's load.
    const qint64 delay = received.constLast().second - lastIcon;
    // 2850 ms is 3000 ms less 5 %.
    QVERIFY2(delay >= 2850, qPrintable(QString::number(delay)));
}

void TestFavoritesWiring::addingTheCurrentPage_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Ctrl+D") << "Ctrl+D";
    QTest::newRow("star in the address bar") << "star";
    QTest::newRow("favorites button") << "button";
    QTest::newRow("menu item") << "menu";
}

void TestFavoritesWiring::addingTheCurrentPage()
{
    QFETCH(QString, trigger);
    form().NavigateCurrentTab(url("c.html"));
    QTRY_COMPARE(form().CurrentTab()->Sheet->Caption, QStringLiteral("Cat"));
    // Both the tab's caption and the address field must show c.html first, since the dialog
    // proposes the page title as the name.
    QTRY_COMPARE(form().FrameBrowser1->EditUrl->text(), url("c.html"));

    QString caption;
    QString proposedName;
    QTimer answer;
    // Set up before the trigger, because each trigger opens the dialog modally and returns only
    // after the action has clicked OK.
    WhenModal<TFormAddToFav>(answer, [&](TFormAddToFav *dialog) {
        caption = dialog->windowTitle();
        proposedName = dialog->findChild<QLineEdit *>(QStringLiteral("EditName"))->text();
        dialog->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    });
    TFrameBrowser *frame = form().FrameBrowser1;
    if (trigger == QLatin1String("Ctrl+D"))
        pressCtrlShortcut(frame->EditUrl, Qt::Key_D);
    else if (trigger == QLatin1String("star"))
        QTest::mouseClick(frame->ImageFavAdd, Qt::LeftButton);
    else if (trigger == QLatin1String("button"))
        QTest::mouseClick(frame->SpeedButtonFav, Qt::LeftButton);
    else
        form().bsSkinPopupMenuBrowser1->NPopFavoriteAdd->trigger();

    // The fields were read inside the modal loop, so they are filled by the time the trigger
    // returns.
    QCOMPARE(caption, QStringLiteral("添加到收藏夹"));
    QCOMPARE(proposedName, QStringLiteral("Cat"));
    // Added with the hand ranking 65535, the page goes to the end of the rebuilt bar.
    const QStringList expected{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Delta"),
                               QStringLiteral("Cat")};
    // Polled, because the bar is rebuilt after the dialog has closed.
    QTRY_COMPARE(barCaptions(), expected);
    QCOMPARE(menuCaptions(), expected);
    QVERIFY(bar()->Buttons().constLast()->toolTip().contains(url("c.html")));
}

void TestFavoritesWiring::favoriteOpensInBlankIdleTabOrNewTab_data()
{
    // currentTab is what the current tab shows before the click: the start page, about:blank in
    // either engine, or c.html. newTab says whether the favorite must open in a fresh tab.
    QTest::addColumn<QString>("currentTab");
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<bool>("newTab");
    QTest::newRow("start page, button") << "start page" << false << false;
    QTest::newRow("start page, menu") << "start page" << true << false;
    QTest::newRow("blank Chromium tab, button") << "blank" << false << false;
    QTest::newRow("blank IE tab, button") << "blank IE" << false << false;
    QTest::newRow("tab showing a page, button") << "page" << false << true;
    QTest::newRow("tab showing a page, menu") << "page" << true << true;
}

void TestFavoritesWiring::favoriteOpensInBlankIdleTabOrNewTab()
{
    QFETCH(QString, currentTab);
    QFETCH(bool, viaMenu);
    QFETCH(bool, newTab);
    TBrowserTab *tab = form().CurrentTab();
    QString shown = QString::fromLatin1(StartPageAddress); // the first tab of a start without home page
    if (currentTab.startsWith(QLatin1String("blank"))) {
        shown = QStringLiteral("about:blank");
        form().NavigateCurrentTab(shown);
        QTRY_COMPARE(form().VisibleEngine(tab)->Address(), shown);
    }
    // For the IE row, the kernel image's click handler switches the blank tab's engine.
    if (currentTab == QLatin1String("blank IE"))
        form().ImageKernelClick();
    else if (currentTab == QLatin1String("page"))
        form().NavigateCurrentTab(shown = url("c.html"));
    // Taken after any kernel switch, so this is the engine the tab now shows.
    TEngine *engine = form().VisibleEngine(tab);
    QTRY_VERIFY(tab->Loaded && !engine->IsLoading());
    QTRY_COMPARE(engine->Address(), shown);

    if (viaMenu)
        form().bsSkinPopupMenuBrowser1->NPopFav->actions().at(7)->trigger();
    else
        QTest::mouseClick(bar()->Buttons().constFirst(), Qt::LeftButton);

    // Without a new tab the count stays at 3; a fresh tab makes 4.
    QCOMPARE(pages()->PageCount(), newTab ? 4 : 3);
    TBrowserTab *opened = form().CurrentTab();
    QCOMPARE(opened == tab, !newTab);
    QTRY_COMPARE(form().VisibleEngine(opened)->Address(), url("a.html"));
    // When the favorite went to a new tab, the old tab still shows c.html.
    if (newTab)
        QCOMPARE(engine->Address(), url("c.html"));
}

void TestFavoritesWiring::ctrlBShowsAndHidesTheBar()
{
    QWidget *panel = form().FrameBrowser1->bsSkinPanelFav;
    QVERIFY(panel->isVisible());
    // Ctrl+B is pressed in the address field, and each press flips the panel.
    pressCtrlShortcut(form().FrameBrowser1->EditUrl, Qt::Key_B);
    QVERIFY(!panel->isVisible());
    pressCtrlShortcut(form().FrameBrowser1->EditUrl, Qt::Key_B);
    QVERIFY(panel->isVisible());
    QAction *menuItem = form().bsSkinPopupMenuBrowser1->NPopFavoriteView;
    menuItem->trigger();
    QVERIFY(!panel->isVisible());
    // This trigger shows the panel again before the window is hidden.
    menuItem->trigger();
    // The panel's own state counts, also while the window itself is hidden.
    form().hide();
    // isVisible is false for every child of a hidden window. A toggle that went by it would show
    // the panel here, and it would still be visible after show.
    menuItem->trigger();
    form().show();
    QVERIFY(!panel->isVisible());
}

void TestFavoritesWiring::organizerOpensOnceAndItsChangesRebuildTheBar()
{
    QString caption;
    QStringList listed;
    int windows = 0;
    QTimer answer;
    // The organizer is modal. Everything it shows and does is captured inside its loop and checked
    // after the shortcut returns.
    WhenModal<TFormManageFav>(answer, [&](TFormManageFav *window) {
        caption = window->windowTitle();
        auto *list = window->findChild<QTreeWidget *>(QStringLiteral("ListViewFav"));
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            listed.append(list->topLevelItem(row)->text(0));
        // A second request while the window is open makes no second window.
        form().bsSkinPopupMenuBrowser1->NPopFavoriteManage->trigger();
        windows = form().findChildren<TFormManageFav *>().size();
        // Alpha is the first row, and moving it down swaps it with Bravo.
        list->setCurrentItem(list->topLevelItem(0));
        window->findChild<QAction *>(QStringLiteral("ActionMoveDown"))->trigger();
        // Accepting applies the move, which the bar and the menu must reflect.
        window->accept();
    });
    // Ctrl+M, pressed in the address field, opens the organizer.
    pressCtrlShortcut(form().FrameBrowser1->EditUrl, Qt::Key_M);

    QCOMPARE(caption, QStringLiteral("整理收藏夹"));
    QCOMPARE(listed,
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Delta")}));
    QCOMPARE(windows, 1);
    const QStringList expected{QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Delta")};
    QTRY_COMPARE(barCaptions(), expected);
    QCOMPARE(menuCaptions(), expected);
}

LUMETTA_ENGINE_TEST_MAIN(TestFavoritesWiring)
#include "test_favorites_wiring.moc"
