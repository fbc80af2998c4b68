#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/favorites_history/form_add_to_fav.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/page_control.h"
#include "browser/shell/shortcuts.h"
#include "common/messages.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/page_pointer.h"
#include "tests/support/test_site.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTextDocument>

// The window as the keyboard and full screen reach it: every shortcut from every place the
// focus can be, keys that belong to dialogs, tabs closed in full screen, focus on activation.
class TestShortcuts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyShortcutActsOnce_data();
    void everyShortcutActsOnce();
    void shortcutsActOnceFromAChromiumPage();
    void addressTranslationAndTraceKeys();
    void returnThatClosedADialogStaysThere();
    void closingATabInFullScreenFreesItsPage();
    void activationGivesTheFocusToThePage();
    void tabOpenedBehindLeavesTheAddressBar();
    void pageTextIsShownAsPlainText();

private:
    TFormMain &form() const { return *m_fixture->form; }
    TPageControl *pages() const { return form().FrameBrowser1->PageControl1; }
    // The place the keyboard focus is in, made ready; the widget keys go to.
    QWidget *focusIn(const QString &place);
    // Lets every delivery of the last key happen: a Chromium page hands unused keys back later.
    void settleKeys(const QString &place, int keyUpsBefore);
    // Counts the key releases the Chromium page of m_keyTab hands back to its engine.
    bool eventFilter(QObject *watched, QEvent *event) override;
    int pageKeyUps() const;
    QVariant runPageJs(const QString &script) const;
    // The text of the focused box: the address bar, or the page's field.
    QString boxText() const;

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
    TBrowserTab *m_keyTab = nullptr;
    int m_releasesHandedBack = 0;
};

void TestShortcuts::initTestCase()
{
    QVERIFY(m_site.write(QStringLiteral("keys.html"),
                         "<html><head><title>Keys</title><script>var ups = 0;"
                         "document.addEventListener('keyup', function () { ups++; });</script></head>"
                         "<body style='background:white;color:black'><p id='text'>keys</p>"
                         "<input id='field'></body></html>"));
    QVERIFY(m_site.write(QStringLiteral("white.html"),
                         "<html><head><title>White</title></head><body><p>text</p></body></html>"));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

void TestShortcuts::init()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    m_keyTab = nullptr;
    m_releasesHandedBack = 0;
    qApp->installEventFilter(this);
}

void TestShortcuts::cleanup()
{
    qApp->removeEventFilter(this);
    // Offscreen the last key event's modifiers are the keyboard's state: none held.
    QTest::keyRelease(&form(), Qt::Key_Control);
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

QWidget *TestShortcuts::focusIn(const QString &place)
{
    if (place == QLatin1String("address bar")) {
        m_keyTab = nullptr;
        QWidget *edit = form().FrameBrowser1->EditUrl;
        edit->setFocus();
        return edit;
    }
    const int kernel = place == QLatin1String("IE page") ? KernelIe : KernelChromium;
    m_keyTab = m_fixture->openAndWait(m_server->url(QStringLiteral("keys.html")), kernel);
    QWidget *view = form().VisibleEngine(m_keyTab)->View();
    if (!QTest::qWaitFor([view] { return inputWidget(view) != nullptr; }, 10000))
        return nullptr;
    QWidget *target = inputWidget(view);
    target->setFocus();
    if (!QTest::qWaitFor([target] { return QApplication::focusWidget() == target; }, 10000))
        return nullptr;
    runPageJs(QStringLiteral("document.getElementById('field').focus()"));
    return target;
}

QVariant TestShortcuts::runPageJs(const QString &script) const
{
    if (m_keyTab->Kernel == KernelIe)
        return runJs(m_keyTab->WebBrowser.data(), script);
    return runJs(m_keyTab->Browser.data(), script);
}

QString TestShortcuts::boxText() const
{
    if (!m_keyTab)
        return form().FrameBrowser1->EditUrl->text();
    return runPageJs(QStringLiteral("document.getElementById('field').value")).toString();
}

int TestShortcuts::pageKeyUps() const
{
    return m_keyTab ? runPageJs(QStringLiteral("ups")).toInt() : 0;
}

// The page hands its unused keys back in the order it got them, the release after the press: once
// every release it saw has come back, nothing of the keys is still on its way.
void TestShortcuts::settleKeys(const QString &place, int keyUpsBefore)
{
    if (place == QLatin1String("Chromium page")) {
        QTRY_VERIFY(pageKeyUps() > keyUpsBefore);
        QTRY_COMPARE(m_releasesHandedBack, pageKeyUps());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool TestShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && !event->spontaneous() && m_keyTab && m_keyTab->Browser &&
        watched == m_keyTab->Browser.data())
        ++m_releasesHandedBack;
    return false;
}

void TestShortcuts::everyShortcutActsOnce_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("address bar") << "address bar";
    QTest::newRow("Chromium page") << "Chromium page";
    QTest::newRow("IE page") << "IE page";
}

// Each shortcut of the window's list, its action counted instead of run; a shortcut with Ctrl
// or Alt types nothing into the focused box (Alt+D would add a "d").
void TestShortcuts::everyShortcutActsOnce()
{
    QFETCH(QString, place);
    QWidget *target = focusIn(place);
    QVERIFY(target);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    if (!m_keyTab)
        form().FrameBrowser1->EditUrl->clear();
    // The box takes what is typed into it.
    int before = pageKeyUps();
    QTest::keyClicks(target, QStringLiteral("ab"));
    settleKeys(place, before);
    QTRY_COMPARE(boxText(), QStringLiteral("ab"));
    QVector<TShortcuts::TShortcut> &list = form().Shortcuts->List();
    QVector<int> counts(list.size());
    for (int i = 0; i < list.size(); ++i)
        list[i].Action = [&counts, i] { ++counts[i]; };
    for (int i = 0; i < list.size(); ++i) {
        const TShortcuts::TShortcut &shortcut = list[i];
        const QString name = QKeySequence(shortcut.Key | int(shortcut.Modifiers)).toString();
        before = pageKeyUps();
        QTest::keyClick(target, Qt::Key(shortcut.Key), shortcut.Modifiers);
        settleKeys(place, before);
        QTest::keyRelease(target, Qt::Key_Shift); // the keyboard's state after QTest's click
        QVERIFY2(counts[i] == 1, qPrintable(name + QStringLiteral(" acted %1 times").arg(counts[i])));
        if (shortcut.Modifiers & (Qt::ControlModifier | Qt::AltModifier)) {
            QVERIFY2(boxText() == QLatin1String("ab"),
                     qPrintable(name + QStringLiteral(" typed: ") + boxText()));
        } else if (!m_keyTab) {
            form().FrameBrowser1->EditUrl->setText(QStringLiteral("ab")); // Esc puts the address back
        }
        counts[i] = 0;
        QVERIFY2(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 0; }), qPrintable(name));
        QCOMPARE(QApplication::focusWidget(), target);
    }
}

// The real actions, with the keyboard in a Chromium page (which hands unused keys back).
void TestShortcuts::shortcutsActOnceFromAChromiumPage()
{
    QWidget *target = focusIn(QStringLiteral("Chromium page"));
    QVERIFY(target);
    QWidget *bar = form().FrameBrowser1->bsSkinPanelFav;
    QVERIFY(bar->isVisible());
    int before = pageKeyUps();
    QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier);
    settleKeys(QStringLiteral("Chromium page"), before);
    QVERIFY(!bar->isVisible());

    QSet<QWidget *> dialogs;
    ModalWatch watch(10, [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<TFormAddToFav *>(modal)) {
            dialogs.insert(dialog);
            dialog->reject();
        }
    });
    before = pageKeyUps();
    QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
    settleKeys(QStringLiteral("Chromium page"), before);
    QCOMPARE(dialogs.size(), 1);

    target->setFocus();
    before = pageKeyUps();
    QTest::keyClick(target, Qt::Key_F11);
    settleKeys(QStringLiteral("Chromium page"), before);
    QVERIFY(form().FullScreen);
}

// Ctrl+L takes the keyboard from a page field to the whole address; Alt+T opens the
// translation window and Ctrl+Shift+Delete the clearing of traces.
void TestShortcuts::addressTranslationAndTraceKeys()
{
    QWidget *target = focusIn(QStringLiteral("Chromium page"));
    QVERIFY(target);
    QLineEdit *edit = form().FrameBrowser1->EditUrl;
    QTRY_VERIFY(!edit->text().isEmpty());
    QTest::keyClick(target, Qt::Key_L, Qt::ControlModifier);
    QTest::keyRelease(target, Qt::Key_Control);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());

    QStringList opened;
    ModalWatch watch(10, [&](QWidget *modal) {
        if (modal->inherits("TFormTranslate") || modal->inherits("TFormClearCache")) {
            opened.append(QString::fromLatin1(modal->metaObject()->className()));
            static_cast<QDialog *>(modal)->reject();
        }
    });
    QTest::keyClick(edit, Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(opened, QStringList{QStringLiteral("TFormTranslate")});
    QCOMPARE(edit->selectedText(), edit->text()); // no "t" typed over the selection
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(opened, (QStringList{QStringLiteral("TFormTranslate"), QStringLiteral("TFormClearCache")}));
    QVERIFY(!edit->text().isEmpty());
}

// Return accepts a dialog; its release, which the window system then gives the main window,
// does nothing there (the address bar would load its address again).
void TestShortcuts::returnThatClosedADialogStaysThere()
{
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("white.html")), KernelChromium);
    QLineEdit *edit = form().FrameBrowser1->EditUrl;
    edit->setFocus();
    QSignalSpy loads(webView(tab->Browser), &QWebEngineView::loadStarted);
    bool answered = false;
    ModalWatch enter(10, [&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormAddToFav *>(modal);
        if (!dialog || answered)
            return;
        answered = true;
        QTest::keyPress(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
        QTest::keyRelease(edit, Qt::Key_Return);
    });
    form().AddCurrentPageToFavorites();
    QVERIFY(answered);
    QVERIFY(form().isVisible() && !form().Closing);
    // Return typed in the address bar itself loads the page, once: a load the dialog's release
    // had started would have come before it.
    QSignalSpy finished(webView(tab->Browser), &QWebEngineView::loadFinished);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(finished.wait(15000));
    QCOMPARE(loads.count(), 1);
}

void TestShortcuts::closingATabInFullScreenFreesItsPage()
{
    TBrowserTab *first = form().CurrentTab();
    TBrowserTab *second = m_fixture->openAndWait(m_server->url(QStringLiteral("white.html")), KernelChromium);
    QPointer<TChromiumEngine> engine = second->Browser.data();
    form().ToggleFullScreen();
    QCOMPARE(engine->parentWidget(), form().bsSkinPanelFullScreen);
    PostMessage(&form(), WM_CLOSE_TAB, pages()->ActivePageIndex());
    QTRY_VERIFY(engine.isNull());
    QCOMPARE(pages()->PageCount(), 3);
    QVERIFY(form().FullScreen);
    // The tab now current is the one shown full screen.
    QCOMPARE(form().VisibleEngine(first)->View()->parentWidget(), form().bsSkinPanelFullScreen);
    form().ToggleFullScreen();
    QCOMPARE(form().VisibleEngine(first)->View()->parentWidget(), first->Sheet.data());
}

void TestShortcuts::activationGivesTheFocusToThePage()
{
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("white.html")), KernelIe);
    form().FrameBrowser1->EditUrl->setFocus();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    QTRY_COMPARE(QApplication::focusWidget(), inputWidget(tab->WebBrowser));
}

void TestShortcuts::tabOpenedBehindLeavesTheAddressBar()
{
    const QString shown = m_server->url(QStringLiteral("white.html"));
    m_fixture->openAndWait(shown, KernelChromium);
    QCOMPARE(form().FrameBrowser1->EditUrl->text(), shown);
    form().OpenTab(m_server->url(QStringLiteral("keys.html")), KernelChromium, true);
    QCOMPARE(pages()->PageCount(), 5);
    QCOMPARE(form().FrameBrowser1->EditUrl->text(), shown);
    TBrowserTab *behind = form().FindTab(form().TabIdCounter);
    QVERIFY(behind && behind != form().CurrentTab());
    QTRY_VERIFY_WITH_TIMEOUT(behind->Loaded, 15000);
    QTRY_COMPARE(behind->Sheet->Caption, QStringLiteral("Keys"));
    QCOMPARE(form().FrameBrowser1->EditUrl->text(), shown);
}

// A title and a status text full of markup: the tab's tip and the status bar show them as written.
void TestShortcuts::pageTextIsShownAsPlainText()
{
    const QString marked = QStringLiteral("<b style=color:red>红</b>");
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("white.html")), KernelIe);
    runJs(tab->WebBrowser.data(), QStringLiteral("document.title = '%1'; window.status = '%1';").arg(marked));
    QTRY_COMPARE(tab->Sheet->Caption, marked);
    QTRY_COMPARE(form().LabelStatus->text(), marked);
    QCOMPARE(form().LabelStatus->textFormat(), Qt::PlainText);
    const QPoint onTab = pages()->Page(pages()->ActivePageIndex())->Strip.TabRect.center();
    pointerMove(pages(), onTab);
    const QString tip = pages()->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), marked);
}

LUMETTA_ENGINE_TEST_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
