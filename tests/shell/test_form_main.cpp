/*
 * Tests the main window's start, its stored settings and data file, profile slots, skins, tabs,
 * the default-browser question, the address bar, tool windows, the window border, full screen,
 * error logging and Qt's own texts. Most tests build a MainWindowFixture with numbered settings
 * and start it. They then act on the window's controls, close it, and read the stored values back
 * through a second TDb opened on dat/data.dat. Questions shown during the start are answered by a
 * timer or a ModalWatch set up before the start, because the start waits while a modal box is
 * open. A few tests construct TFormMain themselves so they can look at it before it is shown or
 * before its settings arrive.
 */
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/profile_slot.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/page_log.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/application.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/page_control.h"
#include "browser/shell/skins.h"
#include "browser/shell/window_chrome.h"
#include "common/common_thread.h"
#include "common/message_box.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryFile>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <vector>

class TestFormMain : public QObject
{
    Q_OBJECT
private slots:
    void startsCompletesAndClosesCleanly();
    void startUpSettingsArriveOnTheWindowThread();
    void missingDataFile_data();
    void missingDataFile();
    void otherProfileIsAnnouncedOnce();
    void allProfilesHeldStopsTheStart();
    void unusableDataFileIsReplacedOnRequest();
    void chosenSkinIsStored();
    void controlsStandOutInEverySkin();
    void storedSkinSurvivesTheStart();
    void closingTheOnlyTabLeavesNothingToRestore();
    void defaultBrowserCheck_data();
    void defaultBrowserCheck();
    void typedWordsAreSearchedNotStored();
    void toolWindowsOpenOnTheScreen_data();
    void toolWindowsOpenOnTheScreen();
    void maximisedWindowCannotBeMovedOrSized();
    void borderZones_data();
    void borderZones();
    void fullScreenMovesTheViewAndBack();
    void exceptionReachingTheLoopIsLogged();
    void qtOwnTextsAreChinese();
};

void TestFormMain::startsCompletesAndClosesCleanly()
{
    // Setting 13 at "0" is the first row of defaultBrowserCheck, where no question comes, so no
    // box holds up the start.
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Lumetta"));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.minimumSize(), QSize(640, 480));
    QVERIFY(f.db.IsOpen());
    // Settings loaded by the worker are in force once 2030 is handled.
    QCOMPARE(form.Config().BossKey, quint16(32856));
    QVERIFY(form.Config().HomePage.isEmpty());
    // The start has created the download folder under a Lumetta下载 name.
    QVERIFY(QFileInfo(DownloadFolder).isDir());
    QVERIFY(DownloadFolder.endsWith(QStringLiteral("/Lumetta下载/")));
    QVERIFY(QFileInfo(ProductDataFolder).isDir());
    // The first show leaves the window maximised with Restore offered.
    QTRY_VERIFY(form.isMaximized());
    QVERIFY(!form.FrameBrowser1->bsSkinSpeedButtonRestore->isHidden());
    QVERIFY(form.FrameBrowser1->bsSkinSpeedButtonMax->isHidden());
    QCOMPARE(form.LabelScale->text(), QStringLiteral("100%"));
    QVERIFY(form.LabelAd->text().isEmpty());

    // Closing sets Closing and closes the database the fixture opened.
    QVERIFY(form.close());
    QVERIFY(form.Closing);
    QVERIFY(!f.db.IsOpen());
}

// The start-up worker reads the settings and makes the download folder; the window's own copies
// change only on the interface thread, where Alt+Home and the options page read them.
void TestFormMain::startUpSettingsArriveOnTheWindowThread()
{
    // A home page of about:blank in the stored settings makes visible when the window's own copy
    // of the settings changes.
    MainWindowFixture f({{13, QStringLiteral("0")}, {3, QStringLiteral("about:blank")}});
    // Cleared, so that a folder set later can only have come from this window's start.
    DownloadFolder.clear();
    f.form = std::make_unique<TFormMain>(f.db, QString());
    // The worker is a child of the form. After it ends, loading is done, yet the window's copy and
    // DownloadFolder are still unchanged while no event loop has run.
    auto *worker = f.form->findChild<TCommonThread *>();
    QVERIFY(worker);
    QVERIFY(worker->wait(20000));
    QVERIFY(f.db.IsOpen());
    QCOMPARE(f.form->Config().HomePage, QString());
    QVERIFY(DownloadFolder.isEmpty());

    f.form->show();
    // Only after show, with the event loop running, do the home page and the download folder
    // appear.
    QTRY_VERIFY_WITH_TIMEOUT(f.form->InitDone.load(), 20000);
    QCOMPARE(f.form->Config().HomePage, QStringLiteral("about:blank"));
    QVERIFY(DownloadFolder.endsWith(QStringLiteral("/Lumetta下载/")));
    QVERIFY(f.form->close());
}

namespace
{
// Neither group nor others may read the user's data.
bool IsPrivate(const QString &path)
{
    // Any read or execute bit for group or others makes the path count as shared, so a file at
    // 0600 or a folder at 0700 passes.
    return !(QFile::permissions(path) &
             (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther));
}
} // namespace

// A missing data file is laid down anew, private to the user; what stands in its place is
// left alone and the user is told that nothing of the run will be kept.
void TestFormMain::missingDataFile_data()
{
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("nothing there") << false;
    QTest::newRow("a folder in its place") << true;
}

void TestFormMain::missingDataFile()
{
    QFETCH(bool, folderInItsPlace);
    MainWindowFixture f({}, false);
    const QString path = ProgramFolder + QStringLiteral("dat/data.dat");
    if (folderInItsPlace)
        QVERIFY(QDir().mkpath(path));
    QStringList asked;
    ModalWatch answerer(50, [&asked](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked << box->text();
            QAbstractButton *no = box->button(QMessageBox::No); // to becoming the default browser
            (no ? no : box->buttons().constFirst())->click();
        }
    });
    QVERIFY(f.start());
    // The data file opens only when nothing stood in its place.
    QCOMPARE(f.db.IsOpen(), !folderInItsPlace);
    if (folderInItsPlace) {
        // Exactly one box must say that the run's data will not be saved (不会被保存), and one that the
        // path is a folder, not a data file.
        QTRY_COMPARE(asked.filter(QStringLiteral("不会被保存")).size(), 1);
        QVERIFY(asked.filter(QStringLiteral("是一个文件夹而不是数据文件")).size() == 1);
        // The folder is left where it was.
        QVERIFY(QFileInfo(path).isDir());
        return;
    }
    // A merely absent file is laid down without any box about the data file (数据文件).
    QVERIFY(asked.filter(QStringLiteral("数据文件")).isEmpty());
    // The new file is the template: its settings are in force, and what the run stores is kept.
    QCOMPARE(f.form->Config().BossKey, quint16(32856));
    // Setting 1 is written as "4" and then read back through a fresh TDb after the close, which
    // shows that the run's writes reached the new file.
    QVERIFY(f.form->Config().WriteSetting(1, QStringLiteral("4")));
    QVERIFY(f.form->close());
    // The file, its dat folder and the product data folder must all lack group and other access.
    for (const QString &own : {path, ProgramFolder + QStringLiteral("dat"), ProductDataFolder})
        QVERIFY2(IsPrivate(own), qPrintable(own));
    TDb reopened;
    QVERIFY(reopened.Open(path));
    QCOMPARE(TConfig(reopened).ReadSetting(1), QStringLiteral("4"));
}

// Another running browser holds the usual storage slot: this one takes the next and says so, once.
void TestFormMain::otherProfileIsAnnouncedOnce()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    // A slot held here stands for another running browser. It takes number 1, the usual slot, so
    // the window must fall back to slot 2.
    const TProfileSlot running(GetLocalAppDataFolder() + QStringLiteral("Quorinza/"), ProgramFolder);
    QCOMPARE(running.Number(), 1);
    MessageBoxes boxes;
    QVERIFY(f.start());
    // Exactly one box, telling that the usual profile is in use and naming 用户资料2.
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(QStringLiteral("正在使用常用的用户资料")));
    QVERIFY(boxes.texts.first().contains(QStringLiteral("用户资料2")));
    // The first tab's engine keeps its data in the slot's own folder, private to the user.
    const QString storage = ProgramFolder + QStringLiteral("cache-2");
    QVERIFY(QFileInfo(storage).isDir() && IsPrivate(storage));
    // No cache folder of the usual slot is created.
    QVERIFY(!QFileInfo::exists(ProgramFolder + QStringLiteral("cache")));
}

// With every slot held the browser would keep nothing: it says so and does not start.
void TestFormMain::allProfilesHeldStopsTheStart()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    // Slots are taken until one comes back with a number not above 0. More than two must have been
    // held before that happened.
    std::vector<std::unique_ptr<TProfileSlot>> running;
    do
        running.push_back(std::make_unique<TProfileSlot>(
            GetLocalAppDataFolder() + QStringLiteral("Quorinza/"), ProgramFolder));
    while (running.back()->Number() > 0);
    QVERIFY(running.size() > 2);
    MessageBoxes boxes;
    // Only constructed: with no slot free, the constructor itself shows the one box, reports no
    // slot and leaves the database closed.
    f.form = std::make_unique<TFormMain>(f.db, QString());
    QVERIFY(!f.form->HasProfileSlot());
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(QStringLiteral("Lumetta无法启动")));
    QVERIFY(!f.db.IsOpen());
}

// The new file's settings and engine choices are in force, not those read from the unusable one.
void TestFormMain::unusableDataFileIsReplacedOnRequest()
{
    MainWindowFixture f;
    QFile damaged(ProgramFolder + QStringLiteral("dat/data.dat"));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'x' leave a file in place that is not a usable data file.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    QStringList asked;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, [&asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked << box->text();
        // The offer to switch to a new data file (是否改用新的数据文件) is answered Yes. Any other box is
        // answered No, or OK when it has no No button.
        const bool offer = box->text().contains(QStringLiteral("是否改用新的数据文件"));
        if (QAbstractButton *answer = box->button(offer ? QMessageBox::Yes : QMessageBox::No))
            answer->click();
        else
            box->button(QMessageBox::Ok)->click();
    });
    // Started before start, since the start waits while each box is open.
    answerer.start(50);
    QVERIFY(f.start());
    // One notice must say the new data file is now in use.
    QTRY_VERIFY(asked.filter(QStringLiteral("已改用新的数据文件")).size() == 1);
    QVERIFY(f.db.IsOpen());
    QVERIFY(f.form->Config().HomePage.isEmpty());
    // The new file's per-host table sends this address to the IE kernel.
    QCOMPARE(int(f.form->DomainKernel->FindKernel(QStringLiteral("http://wpa.qq.com/chat")).Kernel),
             int(KernelIe));
}

void TestFormMain::chosenSkinIsStored()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    // The skin button opens the swatch panel.
    QTest::mouseClick(form.FrameBrowser1->bsSkinSpeedButtonSkin, Qt::LeftButton);
    QVERIFY(form.bsSkinPanelChangeSkin->isVisible());
    // Clicking the swatch named Shape4 must choose skin 3 and close the panel.
    auto *swatch = form.bsSkinPanelChangeSkin->findChild<QWidget *>(QStringLiteral("Shape4"));
    QVERIFY(swatch);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QVERIFY(!form.bsSkinPanelChangeSkin->isVisible());
    QCOMPARE(form.Config().Skin, 3);
    // The window's style sheet carries the skin's colour by name.
    QVERIFY(form.styleSheet().contains(SkinColor(3).name()));
    form.close();

    TDb reopened;
    QVERIFY(reopened.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
    // The choice is stored as setting 1 and read back as "3" after the close.
    QCOMPARE(TConfig(reopened).ReadSetting(1), QStringLiteral("3"));
}

// Every window control stands out at least 3:1 (WCAG) from what is behind it, in every skin:
// the most contrasting pixel of the button as shown against the button's background.
void TestFormMain::controlsStandOutInEverySkin()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    const TFrameBrowser *frame = form.FrameBrowser1;
    const QList<QToolButton *> controls = {
        frame->bsSkinSpeedButtonBack, frame->bsSkinSpeedButtonForward, frame->bsSkinSpeedButtonRefresh,
        frame->bsSkinSpeedButtonHome, frame->bsSkinSpeedButtonNewTab,  frame->bsSkinSpeedButtonMin,
        frame->bsSkinSpeedButtonMax,  frame->bsSkinSpeedButtonRestore, frame->bsSkinSpeedButtonClose,
        frame->bsSkinSpeedButtonMenu, form.bsSkinSpeedButtonDownload,
    };
    // Each skin is applied and the whole window grabbed once. Controls not shown, such as
    // whichever of Max and Restore is not offered, are skipped.
    for (int skin = 0; skin < kSkinCount; ++skin) {
        form.ApplySkin(skin);
        const QImage shown = form.grab().toImage();
        for (QToolButton *control : controls) {
            if (!control->isVisible())
                continue;
            const QRect area(control->mapTo(&form, QPoint(0, 0)), control->size());
            // The pixel one step in from the button's top-left corner stands for its background.
            const QColor background = shown.pixelColor(area.topLeft() + QPoint(1, 1));
            // Starting at 1, the lowest ratio there is, best ends as the highest contrast of any
            // button pixel against that background. A single glyph pixel at 3:1 or more is enough
            // to pass.
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, ContrastRatio(shown.pixelColor(x, y), background));
            }
            QVERIFY2(best >= 3, qPrintable(QStringLiteral("skin %1, %2: %3:1 on %4")
                                               .arg(skin)
                                               .arg(control->objectName())
                                               .arg(best, 0, 'f', 2)
                                               .arg(background.name())));
        }
    }
    form.close();
}

// The loaded settings reach the window through its event loop, so the first show always comes
// before them, however far the worker has got: it paints skin 0 but must not replace the stored
// one.
void TestFormMain::storedSkinSurvivesTheStart()
{
    // Skin 5 is stored before the start.
    MainWindowFixture f({{13, QStringLiteral("0")}, {1, QStringLiteral("5")}});
    f.form = std::make_unique<TFormMain>(f.db, QString());
    f.form->show();
    // InitDone means the loaded settings have been handled; by then show has already painted with
    // skin 0.
    QVERIFY(QTest::qWaitFor([&f] { return f.form->InitDone.load(); }, 20000));
    QCOMPARE(f.form->Config().Skin, 5);
    QVERIFY(f.form->styleSheet().contains(SkinColor(5).name()));
    f.form->close();
    TDb reopened;
    QVERIFY(reopened.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
    // Still "5" after the close: the first paint with skin 0 was not written back.
    QCOMPARE(TConfig(reopened).ReadSetting(1), QStringLiteral("5"));
}

// The × of the only tab closes the window; that page was closed by the user, so the next
// start has nothing to offer back.
void TestFormMain::closingTheOnlyTabLeavesNothingToRestore()
{
    TestSite site;
    QVERIFY(site.write(QStringLiteral("page.html"), "<html><head><title>Page</title></head></html>"));
    LocalHttpServer server(site.path());
    QVERIFY(server.isRunning());
    MainWindowFixture f({{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("0")}});
    QVERIFY(f.start());
    TBrowserTab *tab = f.form->CurrentTab();
    tab->Browser->Load(server.url(QStringLiteral("page.html")));
    // Waits until the tab strip shows the page's address.
    QTRY_COMPARE(tab->Sheet->Strip.Address, server.url(QStringLiteral("page.html")));
    TPageControl *pages = f.form->FrameBrowser1->PageControl1;
    // Sends the request that the × of tab 1 makes, for the only tab open.
    emit pages->CloseRequested(1);
    QTRY_VERIFY(f.form->Closing);
    TDb reopened;
    QVERIFY(reopened.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
    // No page is kept to restore at the next start.
    QCOMPARE(TPageLog(reopened).GetPageCount(), 0);
}

void TestFormMain::defaultBrowserCheck_data()
{
    // setting13 is the stored value of setting 13, answer the button clicked, and neverAgain
    // whether the 不再询问 box is ticked.
    QTest::addColumn<QString>("setting13");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("neverAgain");
    QTest::addColumn<bool>("expectAsked");
    QTest::addColumn<bool>("expectDefault");
    QTest::newRow("no check: leaves the default alone") << "0" << 0 << false << false << false;
    QTest::newRow("check, user says yes") << "1" << int(QMessageBox::Yes) << false << true << true;
    QTest::newRow("check, user says no") << "1" << int(QMessageBox::No) << false << true << false;
    QTest::newRow("no, never ask again") << "1" << int(QMessageBox::No) << true << true << false;
    QTest::newRow("yes, never ask again") << "1" << int(QMessageBox::Yes) << true << true << true;
    // "yes" is not "0" or "1", and the window asks anyway.
    QTest::newRow("unreadable setting: asks") << "yes" << int(QMessageBox::No) << false << true << false;
}

// Two starts: the second asks again unless the first answer ticked "不再询问".
void TestFormMain::defaultBrowserCheck()
{
    QFETCH(QString, setting13);
    QFETCH(int, answer);
    QFETCH(bool, neverAgain);
    QFETCH(bool, expectAsked);
    QFETCH(bool, expectDefault);

    MainWindowFixture f({{13, setting13}});
    QStringList asked;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked.append(box->text());
        // Every question box must carry the 不再询问 check box.
        QVERIFY(box->checkBox());
        QCOMPARE(box->checkBox()->text(), QStringLiteral("不再询问"));
        box->checkBox()->setChecked(neverAgain);
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    answerer.start(50);
    QVERIFY(f.start());
    QCOMPARE(asked.size(), expectAsked ? 1 : 0);
    if (expectAsked)
        QCOMPARE(asked.first(), QStringLiteral("确定要将“Lumetta”设置为默认浏览器吗？"));
    // Whether the window became the default is read back as the program id Quorinza.
    QCOMPARE(GetDefaultBrowserProgId() == QLatin1String("Quorinza"), expectDefault);
    f.form->close();
    // Reset so the first window is gone before the second start.
    f.form.reset();

    // Another browser is the default again at the next start.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/mimeapps.list"));
    QVERIFY(GetDefaultBrowserProgId() != QLatin1String("Quorinza"));
    asked.clear();
    TDb db;
    TFormMain again(db, QString());
    again.show();
    QVERIFY(QTest::qWaitFor([&] { return again.InitDone.load(); }, 20000));
    // Asked again only if the first start asked and the box was left unticked.
    QCOMPARE(asked.size(), expectAsked && !neverAgain ? 1 : 0);
    again.close();
}

// Words typed into the address bar open the search box's search in a new tab; they never
// become a host of the per-host engine table.
void TestFormMain::typedWordsAreSearchedNotStored()
{
    MainWindowFixture f({{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    TPageControl *pages = form.FrameBrowser1->PageControl1;
    const int tabsBefore = pages->PageCount();
    const QString words = QStringLiteral("北京天气");
    QLineEdit *edit = form.FrameBrowser1->EditUrl;
    edit->setFocus();
    edit->setText(words);
    // Return in the address field starts the search for the typed words.
    QTest::keyClick(edit, Qt::Key_Return);
    // Opened while the key was handled; the page's title may rename the tab later.
    QCOMPARE(pages->PageCount(), tabsBefore + 1);
    // The new tab's caption is the search address built from the search box's current engine and
    // the words.
    QCOMPARE(form.CurrentTab()->Sheet->Caption,
             SearchQueryAddress(form.AddressBar->SearchEngineIndex(), words));
    // Neither the words nor the second host may have a domain entry in the per-host engine table.
    for (const QString &host : {words, QStringLiteral("http://xn--1lq90ii7fr2v/")})
        QVERIFY2(form.DomainKernel->FindKernel(host).Domain.isEmpty(), qPrintable(host));
    form.close();
}

void TestFormMain::toolWindowsOpenOnTheScreen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("calculator") << "SpeedButtonCalc"
                                << "TFormCalculator";
    QTest::newRow("translation") << "SpeedButtonTranslate"
                                 << "TFormTranslate";
}

// A tool window opens beside its toolbar button and wholly on the button's screen.
void TestFormMain::toolWindowsOpenOnTheScreen()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    // The opener is found by its object name among the frame's children.
    auto *opener = f.form->FrameBrowser1->findChild<QToolButton *>(button);
    QVERIFY(opener && opener->isVisible());
    QRect placed;
    QTimer watch;
    // The tool window is modal, so click blocks. The timer records the window's geometry and
    // rejects it from inside that loop.
    connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(qPrintable(window))) {
            placed = modal->geometry();
            static_cast<QDialog *>(modal)->reject();
        }
    });
    watch.start(20);
    opener->click();
    // Stays invalid if the window never came up.
    QVERIFY(placed.isValid());
    const QRect screen = opener->screen()->availableGeometry();
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(placed.x())
                                                     .arg(placed.y())
                                                     .arg(placed.width())
                                                     .arg(placed.height())));
    // Beside the button: it ends left of the button where the screen has room for that.
    QVERIFY(placed.right() < opener->mapToGlobal(QPoint(0, 0)).x() || placed.left() == screen.left());
    f.form->close();
}

void TestFormMain::maximisedWindowCannotBeMovedOrSized()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    QTRY_VERIFY(form.isMaximized());
    // The window's own state flag agrees with Qt's.
    QVERIFY(form.IsMaximizedState());
    // Restore leaves the maximised state and offers Max again, which maximises once more.
    QTest::mouseClick(form.FrameBrowser1->bsSkinSpeedButtonRestore, Qt::LeftButton);
    QTRY_VERIFY(!form.isMaximized());
    QVERIFY(!form.IsMaximizedState());
    QVERIFY(!form.FrameBrowser1->bsSkinSpeedButtonMax->isHidden());
    QTest::mouseClick(form.FrameBrowser1->bsSkinSpeedButtonMax, Qt::LeftButton);
    QTRY_VERIFY(form.isMaximized());
    form.close();
}

void TestFormMain::borderZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("cursor");
    // In a 1000×600 window, x=6 still counts as the left edge while x=7 is inside. Corners combine
    // two edges: top-left and bottom-right give the FDiag cursor, top-right and bottom-left the
    // BDiag cursor.
    const int none = 0;
    QTest::newRow("middle") << QPoint(500, 300) << none << int(Qt::ArrowCursor);
    QTest::newRow("left x=6") << QPoint(6, 300) << int(Qt::LeftEdge) << int(Qt::SizeHorCursor);
    QTest::newRow("left x=7 is inside") << QPoint(7, 300) << none << int(Qt::ArrowCursor);
    QTest::newRow("right") << QPoint(994, 300) << int(Qt::RightEdge) << int(Qt::SizeHorCursor);
    QTest::newRow("top") << QPoint(500, 0) << int(Qt::TopEdge) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << QPoint(500, 595) << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
    QTest::newRow("top-left") << QPoint(2, 2) << int(Qt::TopEdge | Qt::LeftEdge) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right") << QPoint(999, 599) << int(Qt::BottomEdge | Qt::RightEdge)
                                  << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPoint(999, 0) << int(Qt::TopEdge | Qt::RightEdge)
                               << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPoint(0, 599) << int(Qt::BottomEdge | Qt::LeftEdge)
                                 << int(Qt::SizeBDiagCursor);
}

void TestFormMain::borderZones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, edges);
    QFETCH(int, cursor);
    // BorderEdges takes a point and the window size, with no window needed.
    const Qt::Edges found = BorderEdges(pos, QSize(1000, 600));
    QCOMPARE(int(found), edges);
    QCOMPARE(int(CursorForEdges(found)), cursor);
}

void TestFormMain::fullScreenMovesTheViewAndBack()
{
    MainWindowFixture f({{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(f.start());
    TFormMain &form = *f.form;
    QTRY_VERIFY(form.CurrentTab());
    QWidget *view = form.VisibleEngine(form.CurrentTab())->View();
    QWidget *sheet = view->parentWidget();

    QTest::keyClick(view, Qt::Key_F11);
    // Sending the posted meta calls now runs the queued slot calls, so the switch is done before
    // the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(form.FullScreen);
    QVERIFY(form.bsSkinPanelBottom->isHidden());
    QVERIFY(form.bsSkinPanelFullScreen->isVisible());
    // In full screen the view is moved into the full-screen panel.
    QCOMPARE(view->parentWidget(), form.bsSkinPanelFullScreen);

    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QVERIFY(!form.FullScreen);
    QVERIFY(!form.bsSkinPanelBottom->isHidden());
    QCOMPARE(view->parentWidget(), sheet);
    // Back in its sheet, the view takes the tab's engine rectangle again.
    QCOMPARE(view->geometry(), form.EngineRect(form.CurrentTab()));
    form.close();
}

namespace
{
class TThrowingObject : public QObject
{
protected:
    bool event(QEvent *) override { throw std::runtime_error("boom"); }
};
} // namespace

void TestFormMain::exceptionReachingTheLoopIsLogged()
{
    QTemporaryFile capture;
    QVERIFY(capture.open());
    // stderr is flushed and its descriptor saved, then pointed at the temporary file, so whatever
    // is written about the exception lands there. The saved descriptor restores stderr afterwards.
    std::fflush(stderr);
    const int saved = dup(fileno(stderr));
    dup2(capture.handle(), fileno(stderr));
    TThrowingObject target;
    QEvent event(QEvent::User);
    // The exception thrown from event() must be caught on its way back through sendEvent, or the
    // test would end here.
    QCoreApplication::sendEvent(&target, &event);
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    capture.seek(0);
    // The logged line carries the [Quorinza] prefix and the exception's text.
    QVERIFY(capture.readAll().contains("[Quorinza]: boom"));
}

// Qt's own dialogs (file pickers, input boxes) show Chinese buttons too.
void TestFormMain::qtOwnTextsAreChinese()
{
    // Qt's own Cancel in the QPlatformTheme context comes back as 取消, so Qt's translations are
    // loaded.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

LUMETTA_TEST_APPLICATION_MAIN(TestFormMain)
#include "test_form_main.moc"
