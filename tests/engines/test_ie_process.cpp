#include "browser/engines/browser_tab.h"
#include "browser/engines/ie_proxy.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/page_control.h"
#include "browser/shell/shortcuts.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/process_tree.h"
#include "tests/support/test_site.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <signal.h>
#include <unistd.h>

// The compatibility engine's pages in their own process, on a real display: their windows are
// embedded in the tabs, keys typed in them reach the window's shortcuts once, the process sees
// none of the browser's files, and its death leaves the browser and the Chromium tabs alone.
class TestIeProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortcutsActOnceWithTheFocusInAPage();
    void deathOfTheProcessLeavesTheBrowser();
    void processSeesNoneOfTheBrowsersFiles();
    void fullScreenPageKeepsItsColours();
    void pageShowsInItsTabAtNormalSize();
    void pageDrawsAgainWhenItsTabComesBack();
    void tabMovesTheFocusThroughThePage();

private:
    TFormMain &form() const { return *m_fixture->form; }
    // A compatibility tab on page, its window embedded and shown.
    TBrowserTab *openEmbedded(const QString &page);
    qint64 hostProcess() const { return descendantNamed(::getpid(), QStringLiteral("PelvaneIeHost")); }
    QString fieldText(TBrowserTab *tab) const;
    // Clicks into the element of the page with the real pointer.
    void clickInto(TBrowserTab *tab, const QString &id);

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

namespace
{
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// xdotool's arguments that press a shortcut as a user does: the modifiers held down around a
// press and release of the key. Empty for a shortcut that cannot be typed that way on the test
// keyboard (Ctrl with "+" or "_" needs Shift there).
QStringList KeyStrokes(const TShortcuts::TShortcut &shortcut)
{
    QStringList modifiers;
    if (shortcut.Modifiers & Qt::ControlModifier)
        modifiers << QStringLiteral("ctrl");
    if (shortcut.Modifiers & Qt::AltModifier)
        modifiers << QStringLiteral("alt");
    if (shortcut.Modifiers & Qt::ShiftModifier)
        modifiers << QStringLiteral("shift");
    const int key = shortcut.Key;
    QString name;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(key).toLower();
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(key);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else {
        static const QHash<int, QString> names = {
            {Qt::Key_Tab, QStringLiteral("Tab")},       {Qt::Key_Backtab, QStringLiteral("Tab")},
            {Qt::Key_Delete, QStringLiteral("Delete")}, {Qt::Key_Equal, QStringLiteral("equal")},
            {Qt::Key_Minus, QStringLiteral("minus")},   {Qt::Key_Home, QStringLiteral("Home")},
            {Qt::Key_Left, QStringLiteral("Left")},     {Qt::Key_Right, QStringLiteral("Right")},
            {Qt::Key_Escape, QStringLiteral("Escape")}};
        name = names.value(key);
    }
    if (name.isEmpty())
        return {};
    QStringList strokes;
    for (const QString &modifier : modifiers)
        strokes << QStringLiteral("keydown") << modifier;
    strokes << QStringLiteral("key") << name;
    for (const QString &modifier : modifiers)
        strokes << QStringLiteral("keyup") << modifier;
    return strokes;
}

// The colour the screen shows at `at` in widget.
QColor ScreenColour(const QWidget *widget, const QPoint &at)
{
    const QPoint global = widget->mapToGlobal(at);
    return QColor(
        QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0));
}
} // namespace

void TestIeProcess::initTestCase()
{
    QVERIFY(m_site.write(QStringLiteral("keys.html"),
                         "<html><head><title>Keys</title></head><body style='margin:0'>"
                         "<input id='field' style='width:300px;height:40px'></body></html>"));
    QVERIFY(m_site.write(QStringLiteral("same-host.txt"), "same-host-content"));
    QVERIFY(m_site.write(
        QStringLiteral("green.html"),
        "<html><head><title>Green</title></head><body style='background:#00c000'></body></html>"));
    QVERIFY(m_site.write(QStringLiteral("fields.html"), "<html><head><title>Fields</title></head><body>"
                                                        "<input id='first'><input id='last'></body></html>"));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

void TestIeProcess::init()
{
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
}

void TestIeProcess::cleanup()
{
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

TBrowserTab *TestIeProcess::openEmbedded(const QString &page)
{
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(page), KernelIe);
    if (!tab || !tab->WebBrowser)
        return nullptr;
    // The page's window is shown in the tab once the browser holds it in a container.
    auto *proxy = static_cast<TIeProxy *>(tab->WebBrowser.data());
    if (!QTest::qWaitFor([proxy] { return proxy->PageWindowShown(); }, 15000))
        return nullptr;
    return tab;
}

QString TestIeProcess::fieldText(TBrowserTab *tab) const
{
    return runJs(tab->WebBrowser.data(), QStringLiteral("document.getElementById('field').value")).toString();
}

void TestIeProcess::clickInto(TBrowserTab *tab, const QString &id)
{
    const QPoint at = tab->WebBrowser->mapToGlobal(elementCentre(tab->WebBrowser.data(), id));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
}

// Typed with the page's field focused by a click: text goes into the field, and every shortcut
// of the table acts once, and one held with Ctrl or Alt types nothing. The "x" typed after each
// key comes back in the field only after the page's process handled that key, so by then every
// delivery of the key has reached the browser.
void TestIeProcess::shortcutsActOnceWithTheFocusInAPage()
{
    TBrowserTab *tab = openEmbedded(QStringLiteral("keys.html"));
    QVERIFY(tab);
    clickInto(tab, QStringLiteral("field"));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
    QTRY_COMPARE(fieldText(tab), QStringLiteral("ab"));

    QVector<TShortcuts::TShortcut> &list = form().Shortcuts->List();
    QVector<int> counts(list.size());
    for (int i = 0; i < list.size(); ++i)
        list[i].Action = [&counts, i] { ++counts[i]; };
    QString expected = QStringLiteral("ab");
    for (int i = 0; i < list.size(); ++i) {
        const QStringList strokes = KeyStrokes(list[i]);
        if (strokes.isEmpty())
            continue;
        const QString key = QKeySequence(list[i].Key | int(list[i].Modifiers)).toString();
        QVERIFY(xdotool(strokes));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("x")}));
        const bool typesNothing = list[i].Modifiers & (Qt::ControlModifier | Qt::AltModifier);
        if (!typesNothing) {
            // A key the page may use as well (Shift+Delete takes the last letter).
            QTRY_VERIFY(fieldText(tab).endsWith(QLatin1Char('x')));
            expected = fieldText(tab);
        } else {
            expected += QLatin1Char('x');
            QTRY_COMPARE(fieldText(tab), expected);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QVERIFY2(counts[i] == 1, qPrintable(key + QStringLiteral(" acted %1 times").arg(counts[i])));
        counts[i] = 0;
        QVERIFY2(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 0; }), qPrintable(key));
    }
}

// kill -9 of the process with two compatibility tabs and a Chromium tab: the browser goes on,
// both compatibility tabs say so and offer to reload, reloading (button and F5) brings the page
// back in a new process, and the Chromium tab keeps what was typed into it.
void TestIeProcess::deathOfTheProcessLeavesTheBrowser()
{
    TBrowserTab *chromium =
        m_fixture->openAndWait(m_server->url(QStringLiteral("keys.html")), KernelChromium);
    QTRY_VERIFY(inputWidget(chromium->Browser));
    runJs(chromium->Browser.data(), QStringLiteral("document.getElementById('field').focus()"));
    QTest::keyClicks(inputWidget(chromium->Browser), QStringLiteral("typed"));
    const auto chromiumText = [chromium] {
        return runJs(chromium->Browser.data(), QStringLiteral("document.getElementById('field').value"))
            .toString();
    };
    QTRY_COMPARE(chromiumText(), QStringLiteral("typed"));
    TBrowserTab *first = openEmbedded(QStringLiteral("keys.html"));
    TBrowserTab *second = openEmbedded(QStringLiteral("keys.html?second"));
    QVERIFY(first && second);
    const qint64 host = hostProcess();
    QVERIFY(host > 0);

    ::kill(pid_t(host), SIGKILL);
    const auto reloadButton = [](TBrowserTab *tab) {
        for (QPushButton *button : tab->WebBrowser->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("重新加载") && button->isVisible())
                return button;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    for (TBrowserTab *tab : {first, second}) {
        form().FrameBrowser1->PageControl1->SetActivePageIndex(
            form().FrameBrowser1->PageControl1->IndexOf(tab->Sheet));
        QTRY_VERIFY(reloadButton(tab));
        QVERIFY(static_cast<TIeProxy *>(tab->WebBrowser.data())->Crashed());
        QVERIFY(!static_cast<TIeProxy *>(tab->WebBrowser.data())->PageWindow());
    }
    QCOMPARE(chromiumText(), QStringLiteral("typed"));

    reloadButton(second)->click();
    QTRY_COMPARE(second->WebBrowser->Address(), m_server->url(QStringLiteral("keys.html?second")));
    QTRY_VERIFY(hostProcess() > 0);
    QVERIFY(hostProcess() != host);
    QTRY_COMPARE(runJs(second->WebBrowser.data(), QStringLiteral("document.title")).toString(),
                 QStringLiteral("Keys"));
    QVERIFY(!reloadButton(second));

    form().FrameBrowser1->PageControl1->SetActivePageIndex(
        form().FrameBrowser1->PageControl1->IndexOf(first->Sheet));
    QCOMPARE(form().CurrentTab(), first);
    form().bsSkinSpeedButtonRefreshClick();
    QTRY_COMPARE(runJs(first->WebBrowser.data(), QStringLiteral("document.title")).toString(),
                 QStringLiteral("Keys"));
    QVERIFY(!reloadButton(first));
    QCOMPARE(chromiumText(), QStringLiteral("typed"));
}

// Sandboxed, the process lives in a mount namespace of its own where the data file's folder is
// empty, while its own folder is there; a listed page that asks for the data file through file:
// or XMLHttpRequest gets nothing (its own host's file it does get).
void TestIeProcess::processSeesNoneOfTheBrowsersFiles()
{
    TBrowserTab *tab = openEmbedded(QStringLiteral("keys.html"));
    QVERIFY(tab);
    const qint64 host = hostProcess();
    QVERIFY(host > 0);
    const QString dataFile = ProgramFolder + QStringLiteral("dat/data.dat");
    QVERIFY(QFileInfo::exists(dataFile));
    const auto readRequest = [tab](const QString &url) {
        return runJs(tab->WebBrowser.data(),
                     QStringLiteral("(function(){try{var x=new XMLHttpRequest();x.open('GET','%1',false);"
                                    "x.send();return 'read:'+x.responseText;}catch(e){return 'refused';}})()")
                         .arg(url))
            .toString();
    };
    QCOMPARE(readRequest(m_server->url(QStringLiteral("same-host.txt"))),
             QStringLiteral("read:same-host-content"));
    QVERIFY(!readRequest(QUrl::fromLocalFile(dataFile).toString()).contains(QLatin1String("SQLite")));
    QSignalSpy shown(tab->WebBrowser.data(), &TIeEngine::DocumentComplete);
    runJs(tab->WebBrowser.data(),
          QStringLiteral("location.href='%1'").arg(QUrl::fromLocalFile(dataFile).toString()));
    runJs(tab->WebBrowser.data(), QStringLiteral("location.href='?after'"));
    QTRY_COMPARE(tab->WebBrowser->Address(), m_server->url(QStringLiteral("keys.html?after")));
    for (const QList<QVariant> &page : shown)
        QVERIFY(!QUrl(page.at(0).toString()).isLocalFile());
    QCOMPARE(int(tab->Kernel), int(KernelIe));

    if (!static_cast<TIeProxy *>(tab->WebBrowser.data())->Host()->Sandboxed())
        QSKIP("bubblewrap cannot start here: the process runs unsandboxed");
    QVERIFY(!mountNamespaceOf(host).isEmpty());
    QVERIFY(mountNamespaceOf(host) != mountNamespaceOf(::getpid()));
    const QString seen = QStringLiteral("/proc/%1/root").arg(host);
    QVERIFY(QFileInfo::exists(seen + QFileInfo(QStringLiteral(LUMETTA_IE_HOST)).canonicalFilePath()));
    QVERIFY(!QFileInfo::exists(seen + dataFile));
    // The engine's own folder is there, the rest of the folder it lies in is not.
    QVERIFY(QFileInfo::exists(seen + ProductDataFolder + QStringLiteral("ie")));
    const QString lock = ProductDataFolder + QStringLiteral("profile.lock");
    QVERIFY(QFileInfo::exists(lock));
    QVERIFY(!QFileInfo::exists(seen + lock));
}

// In full screen the page's window goes along; a page without colours of its own is white,
// whatever the panel around it.
void TestIeProcess::fullScreenPageKeepsItsColours()
{
    TBrowserTab *tab = openEmbedded(QStringLiteral("keys.html"));
    QVERIFY(tab);
    form().ToggleFullScreen();
    auto *proxy = static_cast<TIeProxy *>(tab->WebBrowser.data());
    QCOMPARE(proxy->parentWidget(), form().bsSkinPanelFullScreen);
    QTRY_VERIFY(proxy->width() > 100 && proxy->PageWindowShown());
    QTRY_COMPARE(ScreenColour(proxy, QPoint(proxy->width() - 5, proxy->height() - 5)), QColor(Qt::white));
}

// The page's window shows in its tab as the tab is, with no resize needed: the tab's area of the
// screen is the page's colour from corner to corner.
void TestIeProcess::pageShowsInItsTabAtNormalSize()
{
    TBrowserTab *tab = openEmbedded(QStringLiteral("green.html"));
    QVERIFY(tab);
    TIeEngine *page = tab->WebBrowser.data();
    const QColor green(0, 0xc0, 0);
    const QList<QPoint> points = {QPoint(3, 3), QPoint(page->width() / 2, page->height() / 2),
                                  QPoint(page->width() - 20, page->height() - 20)};
    for (const QPoint &at : points)
        QTRY_COMPARE(ScreenColour(page, at), green);
}

// A page's window hides with its tab (and keeps no drawing buffer meanwhile); shown again, the
// page is drawn again.
void TestIeProcess::pageDrawsAgainWhenItsTabComesBack()
{
    TBrowserTab *greenTab = openEmbedded(QStringLiteral("green.html"));
    QVERIFY(greenTab);
    TIeEngine *green = greenTab->WebBrowser.data();
    const QPoint centre(green->width() / 2, green->height() / 2);
    QTRY_COMPARE(ScreenColour(green, centre), QColor(0, 0xc0, 0));
    TBrowserTab *whiteTab = openEmbedded(QStringLiteral("keys.html"));
    QVERIFY(whiteTab);
    QVERIFY(!green->isVisible());
    QTRY_COMPARE(ScreenColour(whiteTab->WebBrowser.data(), centre), QColor(Qt::white));
    form().SwitchToPage(form().FrameBrowser1->PageControl1->IndexOf(greenTab->Sheet));
    QTRY_VERIFY(static_cast<TIeProxy *>(green)->PageWindowShown());
    QTRY_COMPARE(ScreenColour(green, centre), QColor(0, 0xc0, 0));
}

// Tab past the page's last element gives the keyboard back to the browser's widgets, and
// Shift+Tab from there goes to the page's last element; Shift+Tab past its first element and
// Tab back lands on the first. Text typed then goes into that element.
void TestIeProcess::tabMovesTheFocusThroughThePage()
{
    TBrowserTab *tab = openEmbedded(QStringLiteral("fields.html"));
    QVERIFY(tab);
    TIeEngine *page = tab->WebBrowser.data();
    const auto focused = [page] {
        return runJs(page, QStringLiteral("document.activeElement?document.activeElement.id:''")).toString();
    };
    const auto browserHasTheKeys = [page] {
        QWidget *widget = QApplication::focusWidget();
        return widget && widget != page && !page->isAncestorOf(widget);
    };
    const auto press = [](const char *key) { QVERIFY(xdotool({QStringLiteral("key"), QLatin1String(key)})); };
    clickInto(tab, QStringLiteral("last"));
    QTRY_COMPARE(focused(), QStringLiteral("last"));

    // The page lets its element go before it hands the keyboard back.
    press("Tab");
    QTRY_COMPARE(focused(), QString());
    QTRY_VERIFY(browserHasTheKeys());
    press("shift+Tab");
    QTRY_COMPARE(focused(), QStringLiteral("last"));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("b")}));
    QTRY_COMPARE(runJs(page, QStringLiteral("document.getElementById('last').value")).toString(),
                 QStringLiteral("b"));

    press("shift+Tab");
    QTRY_COMPARE(focused(), QStringLiteral("first"));
    press("shift+Tab");
    QTRY_COMPARE(focused(), QString());
    QTRY_VERIFY(browserHasTheKeys());
    press("Tab");
    QTRY_COMPARE(focused(), QStringLiteral("first"));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("a")}));
    QTRY_COMPARE(runJs(page, QStringLiteral("document.getElementById('first').value")).toString(),
                 QStringLiteral("a"));
}

LUMETTA_ENGINE_TEST_MAIN(TestIeProcess)
#include "test_ie_process.moc"
