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

#include <QAction>
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace
{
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
        int count = 0;
        for (const auto &entry : form().TabMap)
            count += entry.second->Kernel == KernelOptions;
        return count;
    }
    TFormOption *options() const { return form().findChild<TFormOption *>(); }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<MainWindowFixture>(
            QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {2, QStringLiteral("0")}, {3, QString()}});
        QVERIFY(m_fixture->start());
    }

    void cleanupTestCase()
    {
        form().close();
        m_fixture.reset();
    }

    void oneOptionsTab()
    {
        form().ServiceHomeUrl = QStringLiteral("http://service.example/home");
        form().NavigateCurrentTab(QStringLiteral("about:config"));
        QCOMPARE(optionsTabs(), 1);
        QVERIFY(options() && options()->isVisible());
        form().OpenInNewTab(QStringLiteral("about:blank"), KernelChromium);
        form().bsSkinPopupMenuBrowser1->NPopOption->trigger();
        form().NavigateCurrentTab(QStringLiteral("ABOUT:CONFIG"));
        QCOMPARE(optionsTabs(), 1);
        QCOMPARE(form().CurrentTab()->Kernel, quint8(KernelOptions));
        // With no home page of the user's, the service's is offered.
        QCOMPARE(options()->bsSkinEditHome->text(), QStringLiteral("http://service.example/home"));
    }

    void controlsWriteOnLeave()
    {
        TFormOption *page = options();
        QVERIFY(page);
        TConfig &config = form().Config();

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

        page->bsSkinCheckRadioBoxSavePath->setChecked(true);
        leave(page->bsSkinCheckRadioBoxSavePath);
        QCOMPARE(config.ReadSetting(7), QStringLiteral("1"));
        QCOMPARE(int(config.DownloadFolderMode), 1);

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
        const quint16 expected = 0x4000 | 0x2000 | 'B';
        QCOMPARE(config.ReadSetting(6), QString::number(expected));
        QCOMPARE(config.BossKey, expected);
        QCOMPARE(TFormOption::QtKeyOf(expected), int(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
        page->HotKeyBossKey->setKeySequence(QKeySequence(Qt::Key_Backspace));
        leave(page->HotKeyBossKey);
        QCOMPARE(config.ReadSetting(6), QStringLiteral("0"));
    }

    // Closing the options tab frees the page; the next opening builds it afresh from the settings.
    void reopenedFromSettings()
    {
        QCOMPARE(form().CurrentTab()->Kernel, quint8(KernelOptions));
        form().CloseTab(form().FrameBrowser1->PageControl1->ActivePageIndex());
        QVERIFY(QTest::qWaitFor([this] { return options() == nullptr; }, 5000));
        QCOMPARE(optionsTabs(), 0);
        form().NavigateCurrentTab(QStringLiteral("about:config"));
        QVERIFY(options());
        QCOMPARE(options()->bsSkinEditHome->text(), QStringLiteral("http://home.example/"));
        QVERIFY(options()->bsSkinCheckRadioBoxOpenHome->isChecked());
    }

    // A change still in its control when the browser closes is written too.
    void lastChangeCountsAtExit()
    {
        TFormOption *page = options();
        QVERIFY(page);
        form().activateWindow();
        page->bsSkinEditHome->setFocus();
        QVERIFY(
            QTest::qWaitFor([page] { return QApplication::focusWidget() == page->bsSkinEditHome; }, 5000));
        page->bsSkinEditHome->setText(QStringLiteral("http://last.example/"));
        form().close();
        TDb db;
        QVERIFY(db.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
        QCOMPARE(TConfig(db).ReadSetting(3), QStringLiteral("http://last.example/"));
    }
};

LUMETTA_ENGINE_TEST_MAIN(TestOptionsTab)
#include "test_options_tab.moc"
