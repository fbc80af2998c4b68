// The options tab in the running main window: one tab only, and each control writing its
// setting when it loses the focus, where the readers of that setting see it.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_option.h"
#include "browser/shell/page_control.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/modal_watch.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace
{
// Sends a focus-out straight to the control without moving the real focus; the page's controls
// write their setting on this event, so it stands for the user tabbing away.
void leave(QWidget *control)
{
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &focusOut);
}
} // namespace

class TestOptionsTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_fixture;
    TFormMain &form() const { return *m_fixture->form; }

    int optionsTabs() const
    {
        // Each comparison adds 0 or 1, counting the tab entries whose kernel is the options one.
        int count = 0;
        for (const auto &entry : form().TabMap)
            count += entry.second->Kernel == KernelOptions;
        return count;
    }
    // Null when no options page exists, which reopenedFromSettings waits for after closing the
    // tab.
    TFormOption *options() const { return form().findChild<TFormOption *>(); }

private slots:
    void initTestCase()
    {
        // Pairs are (setting number, value): setting 2 starts at 0 and setting 3, the home page,
        // empty, which oneOptionsTab and controlsWriteOnLeave rely on.
        m_fixture = std::make_unique<MainWindowFixture>(
            QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {2, QStringLiteral("0")}, {3, QString()}});
        QVERIFY(m_fixture->start());
    }

    void cleanupTestCase()
    {
        // The form is closed before the fixture that holds it is destroyed.
        form().close();
        m_fixture.reset();
    }

    void oneOptionsTab()
    {
        // Set before the page is built: with setting 3 empty, the home field falls back to this
        // address.
        form().ServiceHomeUrl = QStringLiteral("http://service.example/home");
        form().NavigateCurrentTab(QStringLiteral("about:config"));
        QCOMPARE(optionsTabs(), 1);
        QVERIFY(options() && options()->isVisible());
        // From a Chromium tab, the popup menu's options command must go back to the existing
        // options tab, as the address bar then shows, rather than open a second one.
        form().OpenInNewTab(QStringLiteral("about:blank"), KernelChromium);
        form().bsSkinPopupMenuBrowser1->NPopOption->trigger();
        QCOMPARE(form().FrameBrowser1->EditUrl->text(), QStringLiteral("about:config"));
        // Upper case still finds the same tab, so the count stays 1.
        form().NavigateCurrentTab(QStringLiteral("ABOUT:CONFIG"));
        QCOMPARE(optionsTabs(), 1);
        QCOMPARE(form().CurrentTab()->Kernel, quint8(KernelOptions));
        // With no home page of the user's, the service's is offered.
        QCOMPARE(options()->bsSkinEditHome->text(), QStringLiteral("http://service.example/home"));
    }

    // The label under the pointer alone is highlighted; the wheel anywhere on the page moves the
    // shortcut list by 25 units a notch, and the list does not scroll a second time itself.
    void sectionHoverAndWheel()
    {
        TFormOption *page = options();
        QVERIFY(page);
        QList<QPushButton *> sections;
        // The section labels are the flat buttons on the page, and there must be exactly 3.
        for (QPushButton *button : page->findChildren<QPushButton *>())
            if (button->isFlat())
                sections.append(button);
        QCOMPARE(sections.size(), 3);
        // Returns the indexes of the labels that carry a graphics effect, which is how a highlight
        // shows.
        const auto highlighted = [&sections] {
            QList<int> on;
            for (int i = 0; i < sections.size(); ++i)
                if (sections[i]->graphicsEffect())
                    on.append(i);
            return on;
        };
        // Entering label 2 straight after label 1, with no Leave between, must move the highlight
        // rather than add a second.
        for (const auto &step : {QPair<QEvent::Type, int>{QEvent::Enter, 1}, {QEvent::Enter, 2}}) {
            QEvent event(step.first);
            QApplication::sendEvent(sections[step.second], &event);
            QCOMPARE(highlighted(), QList<int>{step.second});
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(sections[2], &leave);
        QVERIFY(highlighted().isEmpty());

        page->ShowSection(2);
        auto *list = page->findChild<QScrollArea *>(QStringLiteral("ScrollBoxShortcuts"));
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        // The range is awaited until it is at least 50, so two notches of 25 each are not cut
        // short by the end of the list.
        QVERIFY(QTest::qWaitFor([bar] { return bar->maximum() >= 50; }, 5000));
        bar->setValue(0);
        // One notch down (angle -120) goes to a checkbox on the page and one to the list's own
        // viewport; 0 + 25 + 25 = 50 means each notch moved the list once.
        for (QWidget *under :
             {static_cast<QWidget *>(page->bsSkinCheckRadioBoxHotKeyDisable), list->viewport()}) {
            QWheelEvent notch(QPointF(5, 5), under->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &notch);
        }
        QCOMPARE(bar->value(), 50);
        // Back to the first section for the tests that follow.
        page->ShowSection(0);
    }

    // Full screen shows the page over the whole panel, without its gap below the toolbar.
    void fullScreenFillsThePanel()
    {
        TFormOption *page = options();
        QWidget *sheet = page->parentWidget();
        // 64 is the page's offset below the toolbar in the normal layout.
        QCOMPARE(page->y(), 64);
        form().ToggleFullScreen();
        // Full screen moves the page into the full-screen panel; its geometry settles later, hence
        // the retrying compare.
        QCOMPARE(page->parentWidget(), form().bsSkinPanelFullScreen);
        QTRY_COMPARE(page->geometry(), form().bsSkinPanelFullScreen->rect());
        QVERIFY(page->isVisible());
        // The page paints its own background: the panel behind it is black, like the labels' text.
        const QImage shot = form().bsSkinPanelFullScreen->grab().toImage();
        // A pixel near the bottom right corner, away from any label text, tells the page's own
        // background from the black panel.
        QVERIFY(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)) != QColor(Qt::black));
        form().ToggleFullScreen();
        // Leaving full screen restores the former parent and the offset.
        QCOMPARE(page->parentWidget(), sheet);
        QCOMPARE(page->y(), 64);
    }

    void controlsWriteOnLeave()
    {
        TFormOption *page = options();
        QVERIFY(page);
        TConfig &config = form().Config();

        // Spaces around the address are trimmed when the field is left, both in the field and in
        // what is stored.
        page->bsSkinEditHome->setText(QStringLiteral("  http://home.example/  "));
        leave(page->bsSkinEditHome);
        QCOMPARE(page->bsSkinEditHome->text(), QStringLiteral("http://home.example/"));
        QCOMPARE(config.ReadSetting(3), QStringLiteral("http://home.example/"));
        QCOMPARE(config.HomePage, QStringLiteral("http://home.example/"));

        page->bsSkinCheckRadioBoxOpenHome->setChecked(true);
        QCOMPARE(config.ReadSetting(2), QStringLiteral("0")); // clicked, not yet left
        leave(page->bsSkinCheckRadioBoxOpenHome);
        QCOMPARE(config.ReadSetting(2), QStringLiteral("1"));
        QCOMPARE(int(config.StartPage), 1);

        // Setting 7 and DownloadFolderMode follow the save-path box the same way.
        page->bsSkinCheckRadioBoxSavePath->setChecked(true);
        leave(page->bsSkinCheckRadioBoxSavePath);
        QCOMPARE(config.ReadSetting(7), QStringLiteral("1"));
        QCOMPARE(int(config.DownloadFolderMode), 1);

        // All three boxes are checked before any is left, so each write is shown to come from its
        // own focus-out; settings 4, 9 and 11 follow them.
        for (QCheckBox *box :
             {page->bsSkinCheckRadioBoxFilterPopupWin, page->bsSkinCheckRadioBoxDownloadPlaySound,
              page->bsSkinCheckRadioBoxHotKeyDisable})
            box->setChecked(true);
        for (QCheckBox *box :
             {page->bsSkinCheckRadioBoxFilterPopupWin, page->bsSkinCheckRadioBoxDownloadPlaySound,
              page->bsSkinCheckRadioBoxHotKeyDisable})
            leave(box);
        QCOMPARE(config.ReadSetting(4), QStringLiteral("1"));
        QCOMPARE(config.ReadSetting(9), QStringLiteral("1"));
        QCOMPARE(config.ReadSetting(11), QStringLiteral("1"));
        QVERIFY(config.FilterPopups && config.PlayFinishSound && config.DisableShortcuts);

        // The boss key: stored as the classic 16-bit shortcut, then registered anew.
        page->HotKeyBossKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
        leave(page->HotKeyBossKey);
        // 0x4000 + 0x2000 + 'B' (66) = 24642, stored as the decimal text 24642; QtKeyOf maps it
        // back to the Qt combination.
        const quint16 expected = 0x4000 | 0x2000 | 'B';
        QCOMPARE(config.ReadSetting(6), QString::number(expected));
        QCOMPARE(config.BossKey, expected);
        QCOMPARE(TFormOption::QtKeyOf(expected), int(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
        // Backspace alone clears the key, which is stored as 0.
        page->HotKeyBossKey->setKeySequence(QKeySequence(Qt::Key_Backspace));
        leave(page->HotKeyBossKey);
        QCOMPARE(config.ReadSetting(6), QStringLiteral("0"));
    }

    // Closing the options tab frees the page; the next opening builds it afresh from the settings.
    void reopenedFromSettings()
    {
        QCOMPARE(form().CurrentTab()->Kernel, quint8(KernelOptions));
        // The page is freed afterwards, not at once, so the test polls until no TFormOption child
        // remains.
        form().CloseTab(form().FrameBrowser1->PageControl1->ActivePageIndex());
        QVERIFY(QTest::qWaitFor([this] { return options() == nullptr; }, 5000));
        QCOMPARE(optionsTabs(), 0);
        form().NavigateCurrentTab(QStringLiteral("about:config"));
        QVERIFY(options());
        // The reopened page shows the values written in controlsWriteOnLeave, read back from the
        // settings.
        QCOMPARE(options()->bsSkinEditHome->text(), QStringLiteral("http://home.example/"));
        QVERIFY(options()->bsSkinCheckRadioBoxOpenHome->isChecked());
    }

    // A change still in its control when the browser closes is written too.
    void lastChangeCountsAtExit()
    {
        TFormOption *page = options();
        QVERIFY(page);
        // The exit path needs the real focus in the field, so the window is activated and the
        // focus awaited before typing.
        form().activateWindow();
        page->bsSkinEditHome->setFocus();
        QVERIFY(
            QTest::qWaitFor([page] { return QApplication::focusWidget() == page->bsSkinEditHome; }, 5000));
        // The text changes with no focus-out, so only closing the form can write it.
        page->bsSkinEditHome->setText(QStringLiteral("http://last.example/"));
        form().close();
        // A separate database handle on the data file shows that the value reached storage, not
        // just the closed window's memory.
        TDb db;
        QVERIFY(db.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        QCOMPARE(TConfig(db).ReadSetting(3), QStringLiteral("http://last.example/"));
    }

    // "about:config" as the page to open at start gives the options tab alone, whatever its case.
    void startPageOptions()
    {
        // Destroys the fixture whose form lastChangeCountsAtExit closed; the new one starts with
        // the address in mixed case.
        m_fixture =
            std::make_unique<MainWindowFixture>(QList<QPair<int, QString>>{{13, QStringLiteral("0")}});
        QVERIFY(m_fixture->start(QStringLiteral("About:Config")));
        QCOMPARE(form().FrameBrowser1->PageControl1->PageCount(), 3); // template, options, spare
        QCOMPARE(form().CurrentTab()->Kernel, quint8(KernelOptions));
        QVERIFY(options() && options()->isVisible());
    }

    // "Internet 选项" on a desktop without a network-settings program says so.
    void internetOptionsWithoutASettingsProgram()
    {
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the test environment's root while the command runs, so no
        // network-settings program can be found; it is restored before any check so a failing
        // check cannot leave it changed.
        qputenv("PATH", QFile::encodeName(m_fixture->env.root()));
        MessageBoxes boxes;
        form().bsSkinPopupMenuBrowser1->NPopInternetOption->trigger();
        qputenv("PATH", path);
        // The command must show exactly one message, caught by MessageBoxes.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("没有找到系统的网络设置程序。")});
    }

    // The hidden main menu carries the menu button's commands.
    void hiddenMainMenu()
    {
        const TMainMenu *menu = form().bsSkinMainMenu1;
        // The menu is never shown, yet its actions work; the five titles must appear in this
        // order.
        QVERIFY(menu->isHidden());
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("文件"), QStringLiteral("收藏"), QStringLiteral("查看"),
                                      QStringLiteral("工具"), QStringLiteral("帮助")}));
        const bool barShown = form().FrameBrowser1->bsSkinPanelFav->isVisible();
        // Its favourites command flips the favourites bar whichever way it stood.
        menu->NFavView->trigger();
        QCOMPARE(form().FrameBrowser1->bsSkinPanelFav->isVisible(), !barShown);
        // Index 3 is the tools menu, which must hold the very action object of the popup menu's
        // options command.
        const QList<QAction *> tools = menu->actions().at(3)->menu()->actions();
        QVERIFY(tools.contains(form().bsSkinPopupMenuBrowser1->NPopOption));
    }
};

LUMETTA_ENGINE_TEST_MAIN(TestOptionsTab)
#include "test_options_tab.moc"
