/*
 * Drives the main window through MainWindowFixture with real pages from local servers to check how
 * Chromium tabs and tabs of the IE compatibility engine handle new windows, script dialogs,
 * context menus, sign-in, bad certificates, unsafe-site warnings, tab shortcuts, cookies and moves
 * between engines. initTestCase writes the pages and starts three servers: two plain ones on
 * different ports, which count as different hosts, and one with a certificate made for the run.
 * init keeps one window for all rows of a test, and cleanup brings it back to the start tab alone.
 * ModalAnswerer and MessageRecorder watch the window from outside, and requestsFor reads the
 * server logs to tell which engine fetched a page.
 */
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/services/domain_auth.h"
#include "browser/services/form_identity_auth.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/icons.h"
#include "browser/shell/page_control.h"
#include "common/messages.h"
#include "common/qrn_function.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/page_pointer.h"
#include "tests/support/test_site.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

#include <algorithm>
#include <functional>

namespace
{

// Keeps the main window's private message numbers as they arrive.
class MessageRecorder : public QObject
{
public:
    // The filter stays on the target for the recorder's whole life; the tests create it on the
    // stack while the window outlives it.
    explicit MessageRecorder(QObject *target) { target->installEventFilter(this); }
    QList<int> messages;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const int type = event->type();
        // Only types from WM_HISTORY_RELOAD to WM_AUTH_REQUEST are kept, a range the tests need to
        // cover WM_POPUP and WM_CLOSE_TAB; returning false lets every event reach the window
        // unchanged.
        if (type >= WM_HISTORY_RELOAD && type <= WM_AUTH_REQUEST)
            messages.append(type);
        return false;
    }
};

// Answers each modal window while alive: a message box with `button` (its default button for
// NoButton), the sign-in dialog with the next credentials in line (Cancel once none are left).
// Keeps what each window said.
class ModalAnswerer
{
public:
    // The credentials are taken in order, one pair for each sign-in dialog, so a wrong password
    // followed by the right one answers two dialogs.
    explicit ModalAnswerer(QMessageBox::StandardButton button = QMessageBox::NoButton,
                           const QList<QPair<QString, QString>> &credentials = {})
        : m_button(button), m_credentials(credentials)
    {
    }

    // The sign-in dialog is answered once this holds.
    std::function<bool()> SignInReady;
    // texts, buttons and defaults get one entry per message box at the same index; texts also gets
    // the prompt of each sign-in dialog answered.
    QStringList texts;
    QList<QMessageBox::StandardButtons> buttons;
    QList<QMessageBox::StandardButton> defaults;

private:
    void Answer(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts.append(box->text());
            buttons.append(box->standardButtons());
            defaults.append(box->standardButton(box->defaultButton()));
            // NoButton takes the box's default; when the wanted button is not on the box, or there
            // is no default, the first button is clicked so the box never stays open.
            QAbstractButton *chosen =
                m_button == QMessageBox::NoButton ? box->defaultButton() : box->button(m_button);
            (chosen ? chosen : box->buttons().constFirst())->click();
        } else if (auto *dialog = qobject_cast<TFormIdentityAuth *>(modal)) {
            // Until SignInReady holds nothing is recorded or clicked, so texts counts only the
            // dialogs actually answered.
            if (SignInReady && !SignInReady())
                return;
            texts.append(dialog->LabelPrompt->text());
            // With no credentials left the dialog is rejected, which ends the sign-in instead of
            // asking forever.
            const bool answer = !m_credentials.isEmpty();
            if (answer) {
                const auto credentials = m_credentials.takeFirst();
                QTest::keyClicks(dialog->bsSkinEditUserName, credentials.first);
                QTest::keyClicks(dialog->bsSkinPasswordEdit, credentials.second);
            }
            const auto role = answer ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
            const auto *buttonBox = dialog->findChild<QDialogButtonBox *>();
            // The button is chosen by its role rather than its caption.
            for (QAbstractButton *button : buttonBox->buttons()) {
                if (buttonBox->buttonRole(button) == role) {
                    button->click();
                    return;
                }
            }
        }
    }

    QMessageBox::StandardButton m_button;
    QList<QPair<QString, QString>> m_credentials;
    // Declared last, the watch is built after m_button and m_credentials, which Answer reads, and
    // destroyed before them, so no answer runs against members already gone.
    ModalWatch m_watch{10, [this](QWidget *modal) { Answer(modal); }};
};

// The Chromium page menu in order, with "-" for each separator as menuCaptions writes it; the
// image items and the end items are appended for the other menus.
const QStringList kPageMenu = {QStringLiteral("后退(&B)"),
                               QStringLiteral("前进(&F)"),
                               QStringLiteral("-"),
                               QStringLiteral("打印(&P)"),
                               QStringLiteral("查看网页源代码(&V)"),
                               QStringLiteral("-"),
                               QStringLiteral("刷新"),
                               QStringLiteral("全选"),
                               QStringLiteral("剪切"),
                               QStringLiteral("复制"),
                               QStringLiteral("-"),
                               QStringLiteral("添加到收藏夹"),
                               QStringLiteral("网页另存为")};
// Inserted between the page menu and the end items when the click is on an image.
const QStringList kImageItems = {QStringLiteral("-"), QStringLiteral("图片另存为..."),
                                 QStringLiteral("复制图片地址"), QStringLiteral("在新标签页中打开图片")};
const QStringList kMenuEnd = {QStringLiteral("-"), QStringLiteral("审查元素")};

// Keeps the addresses the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // setUrlHandler calls the slot by its name "open", so the name must stay as it is and remain a
    // slot.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestEngineEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void chromiumLinkToNewWindowOpensTab();
    void chromiumScriptPopups_data();
    void chromiumScriptPopups();
    void ieNewWindows_data();
    void ieNewWindows();
    void chromiumScriptDialogs_data();
    void chromiumScriptDialogs();
    void chromiumRightClickMenu_data();
    void chromiumRightClickMenu();
    void linkAndImageMenus_data();
    void linkAndImageMenus();
    void unsafeSiteWaitsForTheUser_data();
    void unsafeSiteWaitsForTheUser();
    void ieRightClickMenuIsChinese();
    void ieErrorPageIsChinese();
    void viewSourceOpensNewTab();
    void acceptLanguageReachesServer_data();
    void acceptLanguageReachesServer();
    void basicAuthentication_data();
    void basicAuthentication();
    void invalidCertificate_data();
    void invalidCertificate();
    void tabShortcuts_data();
    void tabShortcuts();
    void addressOfIeHostSwitchesToIe_data();
    void addressOfIeHostSwitchesToIe();
    void typedAddressOfIeHostMovesOnlyThatAddress();
    void signInAnswerGoesToTheTabThatAsked();
    void scriptDialogLoopCanBeBlocked_data();
    void scriptDialogLoopCanBeBlocked();
    void blockedEndlessAlertsLeaveTheWindowUsable();
    void pageTextInDialogsIsPlain_data();
    void pageTextInDialogsIsPlain();
    void addressBarKeepsWhatTheUserTypes();
    void chromiumEditableFieldMenu();
    void emptyScriptWindowsAreNotKept();
    void otherProgramsAddressAsksFirst_data();
    void otherProgramsAddressAsksFirst();
    void signInCookiesOutliveTheWindow_data();
    void signInCookiesOutliveTheWindow();
    void ieWindowClose_data();
    void ieWindowClose();
    void ieTabsFollowTheirOwnLoads();
    void leavingAListedHost_data();
    void leavingAListedHost();
    void bridgeOpensOnlyWebAddresses();
    void listedPageKeepsItsParts();
    void listedPageReachesNoLocalFile();

private:
    TFormMain &form() const { return *m_fixture->form; }
    TPageControl *pages() const { return m_fixture->form->FrameBrowser1->PageControl1; }
    TBrowserTab *showPage(const QString &url, int kernel);
    TBrowserTab *lastTab() const;
    QStringList tabCaptions() const;
    QImage kernelPicture() const;
    TBrowserTab *tabCaptioned(const QString &caption) const;
    // The menu of a right click at pos in the engine's page.
    static QMenu *rightClick(QWidget *engine, const QPoint &pos);
    // Requests for path (only those of the compatibility engine when asked).
    static QStringList menuCaptions(const QMenu *menu);
    // Counts the server's logged requests for an exact path, the query included; with ieOnly only
    // those whose user agent marks the compatibility engine.
    int requestsFor(const LocalHttpServer &server, const QString &path, bool ieOnly = false) const;
    void closeWindow();

    TestSite m_site;
    TestSite m_secureSite;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LocalHttpServer> m_other; // a second host: same address, other port
    std::unique_ptr<LocalHttpServer> m_secure;
    // Replaced whenever a test of another name starts or the window has closed.
    std::unique_ptr<MainWindowFixture> m_fixture;
    QByteArray m_fixtureTest; // the test whose rows use the window
};

void TestEngineEvents::initTestCase()
{
    // Both plain servers share one folder: the same files under two ports, which the engine choice
    // treats as two hosts.
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    m_other = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning() && m_other->isRunning());
    // The second server's address is written into pages below so their links, frames and windows
    // cross to the other host.
    const QByteArray other = m_other->url().toUtf8();

    // Builds a UTF-8 page with the given title; most tests know a page is shown once its title
    // appears.
    const auto titled = [](const char *title, const QByteArray &body = QByteArray()) {
        return QByteArray("<html><head><meta charset='utf-8'><title>") + title + "</title></head><body>" +
               body + "</body></html>";
    };
    QVERIFY(m_site.write(QStringLiteral("two.html"), titled("Page two", "two")));
    QVERIFY(m_site.write(
        QStringLiteral("blank_link.html"),
        titled("Links", "<a id='out' target='_blank' href='two.html' style='font-size:40px'>out</a>")));
    // The window opened while the page loads has no user action behind it, unlike the one opened
    // by the button.
    QVERIFY(m_site.write(QStringLiteral("spawn.html"),
                         titled("Spawn", "<script>window.open('two.html?on-load')</script>"
                                         "<button id='open' style='font-size:40px' "
                                         "onclick=\"window.open('sentinel.html')\">open</button>")));
    QVERIFY(m_site.write(QStringLiteral("sentinel.html"), titled("Sentinel")));
    QVERIFY(m_site.write(QStringLiteral("ie_link.html"),
                         titled("IE link", "<a id='out' target='_blank' href='" + other +
                                               "two.html' style='font-size:40px'>out</a>")));
    QVERIFY(m_site.write(
        QStringLiteral("ie_follow.html"),
        titled("IE follow", "<a id='out' href='ie_spawn.html' style='font-size:40px'>spawn</a>")));
    QVERIFY(m_site.write(QStringLiteral("ie_spawn.html"),
                         titled("IE spawn", "<script>window.open('" + other + "two.html')</script>")));
    QVERIFY(m_site.write(
        QStringLiteral("jump.html"),
        titled("Jump", "<a id='go' href='" + other + "two.html' style='font-size:40px'>go</a>")));
    QVERIFY(m_site.write(QStringLiteral("framed.html"),
                         titled("Framed", "<iframe src='" + other + "two.html?framed'></iframe>")));
    // The query picks alert, confirm or prompt, and the answer ends in the title; JSON.stringify
    // makes an empty prompt answer show as "".
    QVERIFY(m_site.write(QStringLiteral("dialogs.html"),
                         "<html><head><meta charset='utf-8'><title>waiting</title><script>"
                         "var kind = location.search.substring(1);"
                         "var answer = kind == 'alert' ? (alert('提示：一条消息'), 'continued')"
                         "  : kind == 'confirm' ? String(confirm('确定要继续吗？'))"
                         "  : JSON.stringify(prompt('请输入：', 'default text'));"
                         "document.title = kind + ':' + answer;"
                         "</script></head><body></body></html>"));
    // 64 pixels wide, a width listedPageKeepsItsParts reads back to prove the image loaded.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_site.filePath(QStringLiteral("pic.png"))));
    QVERIFY(m_site.write(QStringLiteral("menu.html"),
                         titled("Menu", "<img id='pic' src='pic.png' style='width:200px;height:200px'>"
                                        "<p id='text' style='height:400px'>text</p>")));
    QVERIFY(m_site.write(
        QStringLiteral("link_menu.html"),
        titled("Link menu", "<a id='out' href='" + other +
                                "two.html' style='font-size:40px'>out</a><br>"
                                "<img id='pic' src='pic.png' style='width:200px;height:200px'>")));
    QVERIFY(m_site.write(QStringLiteral("unsafe.html"),
                         titled("Unsafe page", "<form><input type='password' id='password'></form>")));
    QVERIFY(m_site.write(QStringLiteral("secret.html"), titled("Secret page")));
    QVERIFY(m_site.write(QStringLiteral("tab.html"), titled("Tab")));
    QVERIFY(m_site.write(QStringLiteral("closer.html"), titled("Closer")));
    // 48 KiB of text, enough for the server to send it slowly in pieces when asked with ?slow=.
    QVERIFY(m_site.write(QStringLiteral("big.html"), titled("Big", QByteArray(48 * 1024, 'x'))));
    // Ten alerts and a confirm; the title tells whether the confirm was answered OK.
    QVERIFY(m_site.write(QStringLiteral("alert_loop.html"),
                         "<html><head><meta charset='utf-8'><title>looping</title><script>"
                         "for (var i = 0; i < 10; i++) alert('第' + i + '次');"
                         "document.title = confirm('还有吗？') ? 'confirmed' : 'after loop';"
                         "</script></head><body></body></html>"));
    // The loop never ends, so boxes keep coming until the page's dialogs are blocked.
    QVERIFY(m_site.write(QStringLiteral("endless_alerts.html"),
                         "<html><head><meta charset='utf-8'><title>endless</title></head><body><script>"
                         "for (;;) alert('又一次');"
                         "</script></body></html>"));
    // replaceState changes the fragment every 5 ms, so the address keeps moving without any page
    // load.
    QVERIFY(m_site.write(QStringLiteral("moving_address.html"),
                         titled("Moving",
                                "<script>var n = 0;"
                                "setInterval(function () { history.replaceState(null, '', '#' + ++n); }, 5);"
                                "</script>")));
    // Markup in an alert's text, which the dialog must show as plain characters.
    QVERIFY(m_site.write(QStringLiteral("marked_alert.html"),
                         "<html><head><meta charset='utf-8'><title>marked</title><script>"
                         "alert('<b style=color:red>Lumetta 安全中心</b>');"
                         "</script></head><body></body></html>"));
    QVERIFY(m_site.write(QStringLiteral("field.html"),
                         titled("Field", "<input id='field' style='width:300px;height:40px'>")));
    // Twenty calls of window.open(''), none of which names an address.
    QVERIFY(m_site.write(QStringLiteral("empty_windows.html"),
                         titled("Empty windows", "<script>for (var i = 0; i < 20; i++) window.open('');"
                                                 "</script>")));
    // Every way a listed page has to send the tab to another host; each ends on
    // two.html?leave-<way> there.
    const QByteArray leave = other + "two.html?leave-";
    // The redirect target travels percent-encoded so its own '?' does not mix with the outer
    // query.
    const QByteArray redirect = QUrl::toPercentEncoding(QString::fromUtf8(leave + "redirect"));
    QVERIFY(
        m_site.write(QStringLiteral("leave.html"),
                     titled("Leave", "<div style='font-size:40px'><a id='link' href='" + leave +
                                         "link'>link</a><br>"
                                         "<a id='redirect' href='two.html?redirect=" +
                                         redirect +
                                         "'>redirect</a><br>"
                                         "<button id='open' style='font-size:40px' onclick=\"window.open('" +
                                         leave +
                                         "window')\">open</button></div>"
                                         "<form id='form' method='post' action='" +
                                         leave +
                                         "post'>"
                                         "<input name='word' value='lumetta'></form>")));
    QVERIFY(m_site.write(QStringLiteral("secret.txt"), "secret-content"));
    QVERIFY(m_site.write(QStringLiteral("local.html"), titled("Local page")));
    // A file address on this machine, linked from reader.html, that a listed page must never
    // reach.
    const QByteArray local = QUrl::fromLocalFile(m_site.filePath(QStringLiteral("local.html"))).toEncoded();
    QVERIFY(m_site.write(QStringLiteral("reader.html"),
                         titled("Reader", "<div style='font-size:40px'><a id='local' href='" + local +
                                              "'>local</a><br><a id='web' href='two.html?after-local'>web</a>"
                                              "</div>")));
    QVERIFY(m_site.write(QStringLiteral("parts.html"),
                         titled("Parts", "<iframe src='two.html?own-frame'></iframe>"
                                         "<iframe src='" +
                                             other +
                                             "two.html?other-frame'></iframe>"
                                             "<img src='" +
                                             other + "pic.png?other-image'>")));
    // A scheme no engine handles, so following the link means handing it to another program.
    QVERIFY(m_site.write(
        QStringLiteral("app_link.html"),
        titled("App link", "<a id='app' href='lumettatest:hello' style='font-size:40px'>app</a>")));

    // A certificate nobody vouches for, made for this run only.
    const QString certificate = m_secureSite.path() + QStringLiteral("/cert.pem");
    const QString key = m_secureSite.path() + QStringLiteral("/key.pem");
    QCOMPARE(
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                           key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}),
        0);
    QVERIFY(m_secureSite.write(QStringLiteral("secure.html"), titled("Secure page")));
    // The third server speaks TLS with that certificate, which no engine trusts.
    m_secure = std::make_unique<LocalHttpServer>(m_secureSite.path(), certificate, key);
    QVERIFY(m_secure->isRunning());
}

// The rows of one test share a window: a new window's engine needs seconds for its first page.
void TestEngineEvents::init()
{
    // The window is kept only while the rows of one test function run and it still exists.
    if (m_fixture && m_fixture->form && m_fixtureTest == QTest::currentTestFunction()) {
        // A dialog of the last row may have left no window active; a page needs an active one.
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        return;
    }
    closeWindow();
    // A new window for each test function; its first page takes seconds.
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    m_fixtureTest = QTest::currentTestFunction();
    QVERIFY(m_fixture->start());
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    // Offscreen the last key event's modifiers are the keyboard's state: none held.
    QTest::keyRelease(&form(), Qt::Key_Shift);
    QTest::keyRelease(&form(), Qt::Key_Control);
}

// Back to the start tab alone, on Chromium, with popups let through, as in a new window.
void TestEngineEvents::cleanup()
{
    // A window that is gone or closing, as after signInCookiesOutliveTheWindow restarts it, is
    // dropped so init builds a new one.
    if (!m_fixture->form || m_fixture->form->Closing) {
        closeWindow();
        return;
    }
    // Popup filtering goes back off; tests that need it turn it on themselves.
    form().Config().FilterPopups = false;
    form().DomainAuth->Load(QJsonObject());
    // The test servers' hosts are listed for IE by the tests that need it.
    m_fixture->db.Execute(QStringLiteral("DELETE FROM sb_domain_kernel WHERE domain LIKE '127.0.0.1:%'"));
    form().DomainKernel->LoadKernels();
    // The first and the last page of the control are not tabs, so three pages mean the start tab
    // alone; closing at PageCount() - 2 removes the last tab each time, so five pages close index
    // 3, then index 2.
    while (pages()->PageCount() > 3)
        form().CloseTab(pages()->PageCount() - 2);
    TBrowserTab *start = form().FindTab(pages()->Page(1)->Tag);
    // A test may have moved the start tab to IE; it goes back to Chromium for the next one.
    if (start->Kernel != KernelChromium)
        form().SwitchKernel(start);
}

void TestEngineEvents::cleanupTestCase()
{
    closeWindow();
}

void TestEngineEvents::closeWindow()
{
    // The form may already have been closed and freed, so it is closed only when still there.
    if (m_fixture && m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// A Chromium page goes to the start tab, whose engine is up already (a new tab's engine takes
// seconds to start); an IE page gets a tab of its own.
TBrowserTab *TestEngineEvents::showPage(const QString &url, int kernel)
{
    // openAndWait opens a new IE tab and waits for its page.
    if (kernel == KernelIe)
        return m_fixture->openAndWait(url, KernelIe);
    TBrowserTab *tab = form().FindTab(pages()->Page(1)->Tag);
    // The spy starts before Load so a page that finishes at once is not missed.
    QSignalSpy finished(webView(tab->Browser), &QWebEngineView::loadFinished);
    tab->Browser->Load(url);
    // A timeout only warns; each caller then checks the page with its own waits.
    if (!finished.wait(15000))
        qWarning("page did not finish loading");
    return tab;
}

TBrowserTab *TestEngineEvents::lastTab() const
{
    // The last tab sits one before the final page, which is not a tab.
    return form().FindTab(pages()->Page(pages()->PageCount() - 2)->Tag);
}

// The captions of the visible tabs, sorted: tabs opened from pages come in no fixed order.
QStringList TestEngineEvents::tabCaptions() const
{
    QStringList captions;
    // Only pages 1 to PageCount() - 2 are tabs.
    for (int i = 1; i < pages()->PageCount() - 1; ++i)
        captions << pages()->Page(i)->Caption;
    captions.sort();
    return captions;
}

TBrowserTab *TestEngineEvents::tabCaptioned(const QString &caption) const
{
    for (int i = 1; i < pages()->PageCount() - 1; ++i) {
        if (pages()->Page(i)->Caption == caption)
            return form().FindTab(pages()->Page(i)->Tag);
    }
    return nullptr;
}

QMenu *TestEngineEvents::rightClick(QWidget *engine, const QPoint &pos)
{
    // Null when the click cannot be delivered or no menu appears within 10 seconds; callers check
    // it with QVERIFY.
    if (!pageClick(engine, pos, Qt::RightButton) ||
        !QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, 10000))
        return nullptr;
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList TestEngineEvents::menuCaptions(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

int TestEngineEvents::requestsFor(const LocalHttpServer &server, const QString &path, bool ieOnly) const
{
    int count = 0;
    for (const QJsonObject &request : server.requests()) {
        const QString agent = LocalHttpServer::userAgent(request);
        // The compatibility engine's user agent names AppleWebKit but not Chrome, while Chromium's
        // names both.
        const bool ie =
            agent.contains(QLatin1String("AppleWebKit")) && !agent.contains(QLatin1String("Chrome"));
        // The bool adds 0 or 1.
        count += request.value(QStringLiteral("path")).toString() == path && (!ieOnly || ie);
    }
    return count;
}

void TestEngineEvents::chromiumLinkToNewWindowOpensTab()
{
    MessageRecorder recorder(&form());
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("blank_link.html")), KernelChromium);
    const QPoint link = elementCentre(tab->Browser.data(), QStringLiteral("out"));
    // Hovering the link shows its address in the window's status text, and the click below must
    // clear it.
    QVERIFY(pagePointerMove(tab->Browser, link));
    QTRY_COMPARE(form().LinkStatusText, m_server->url(QStringLiteral("two.html")));

    QVERIFY(pageClick(tab->Browser, link));
    // Four pages are the start tab, the new tab and the two pages that are not tabs.
    QTRY_COMPARE(pages()->PageCount(), 4);
    // Exactly one WM_POPUP for the one window asked for.
    QCOMPARE(recorder.messages.count(WM_POPUP), 1);
    QVERIFY(form().LinkStatusText.isEmpty());
    TBrowserTab *popup = lastTab();
    // The new tab becomes the current one.
    QCOMPARE(form().CurrentTab(), popup);
    QVERIFY(popup->Browser);
    QTRY_COMPARE(popup->Browser->Address(), m_server->url(QStringLiteral("two.html")));
    QTRY_COMPARE(popup->Sheet->Caption, QStringLiteral("Page two"));
}

void TestEngineEvents::chromiumScriptPopups_data()
{
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QStringList>("captions");
    // spawn.html opens two.html on load; a click on its button opens sentinel.html, which always
    // passes: the user asked for it.
    QTest::newRow("filter on: the window opened on load is refused")
        << true << QStringList{"Sentinel", "Spawn"};
    QTest::newRow("filter off: every window opens") << false << QStringList{"Page two", "Sentinel", "Spawn"};
}

void TestEngineEvents::chromiumScriptPopups()
{
    QFETCH(bool, filter);
    QFETCH(QStringList, captions);
    form().Config().FilterPopups = filter;
    // The log is shared by every row and test, so only the rise from this count belongs to this
    // row.
    const int requested = requestsFor(*m_server, QStringLiteral("/two.html?on-load"));
    TBrowserTab *spawn = showPage(m_server->url(QStringLiteral("spawn.html")), KernelChromium);
    // With the filter off, the window opened on load is waited for first, so its tab exists before
    // the click.
    if (!filter)
        QTRY_VERIFY(tabCaptions().contains(QStringLiteral("Page two")));
    // The opened window's tab may have become current; spawn's tab is brought back so the click
    // reaches its page.
    pages()->SetActivePageIndex(pages()->IndexOf(spawn->Sheet));

    // Windows are handled in the order they are asked for: once the clicked one has opened, the
    // one asked for on load had its turn.
    QVERIFY(pageClick(spawn->Browser, elementCentre(spawn->Browser.data(), QStringLiteral("open"))));
    QTRY_VERIFY(tabCaptions().contains(QStringLiteral("Sentinel")));
    QCOMPARE(tabCaptions(), captions);
    // With the filter on, the window asked for on load never even fetched its page.
    QCOMPARE(requestsFor(*m_server, QStringLiteral("/two.html?on-load")) - requested, filter ? 0 : 1);
}

void TestEngineEvents::ieNewWindows_data()
{
    QTest::addColumn<bool>("filter");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("landing"); // the page the click leads to in the same tab
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("targetListed"); // the new window's host is listed for IE
    QTest::newRow("filter on: a clicked link with target _blank to a listed host")
        << true << "ie_link.html" << true << "" << true << true;
    QTest::newRow("filter on: a clicked link with target _blank to another host")
        << true << "ie_link.html" << true << "" << true << false;
    QTest::newRow("filter on: window.open on load is cancelled")
        << true << "ie_spawn.html" << false << "" << false << true;
    QTest::newRow("filter on: window.open on load of a page reached by a link")
        << true << "ie_follow.html" << true << "ie_spawn.html" << false << true;
    // A script alone never opens a window, whatever the setting.
    QTest::newRow("filter off: window.open on load is cancelled")
        << false << "ie_spawn.html" << false << "" << false << true;
}

void TestEngineEvents::ieNewWindows()
{
    QFETCH(bool, filter);
    QFETCH(QString, page);
    QFETCH(bool, click);
    QFETCH(QString, landing);
    QFETCH(bool, opens);
    QFETCH(bool, targetListed);
    form().Config().FilterPopups = filter;
    const QString target = m_other->url(QStringLiteral("two.html"));
    // Only rows whose target is listed put the other host's page on the IE list.
    if (targetListed)
        m_fixture->listForIe(target);
    // IE fetches of the target before this row, so only this row's new one is counted.
    const int requestedInIe = requestsFor(*m_other, QStringLiteral("/two.html"), true);
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(page), KernelIe);
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    // Each completed document is recorded with its address, so the landing page of a click can be
    // waited for.
    QSignalSpy completed(tab->WebBrowser.data(), &TIeEngine::DocumentComplete);
    if (click)
        QVERIFY(pageClick(tab->WebBrowser, elementCentre(tab->WebBrowser.data(), QStringLiteral("out"))));
    if (!landing.isEmpty())
        QTRY_VERIFY(completed.contains({m_server->url(landing)}));

    // A window opened on load was asked for before the load completed.
    if (!opens) {
        // Still four pages: the start tab and the IE tab, no new window.
        QCOMPARE(pages()->PageCount(), 4);
        return;
    }
    // Five pages: the new window's tab joins the start tab and the IE tab.
    QTRY_COMPARE(pages()->PageCount(), 5);
    TBrowserTab *popup = lastTab();
    QCOMPARE(form().CurrentTab(), popup);
    QTRY_COMPARE_WITH_TIMEOUT(popup->Sheet->Caption, QStringLiteral("Page two"), 15000);
    // A new window shows its page in IE only when the page's host is listed for IE.
    TEngine *shown = form().VisibleEngine(popup);
    // The new window's engine is chosen by its own host, not by the page that opened it.
    QCOMPARE(int(popup->Kernel), int(targetListed ? KernelIe : KernelChromium));
    QCOMPARE(shown->Address(), target);
    // The shown engine fills the window's engine area for that tab.
    QTRY_COMPARE(shown->View()->geometry(), form().EngineRect(popup));
    // An unlisted target is never fetched by IE first; a listed one is fetched by IE exactly once.
    QCOMPARE(requestsFor(*m_other, QStringLiteral("/two.html"), true) - requestedInIe, targetListed ? 1 : 0);
    // Opening the window must not list its host on the way.
    QCOMPARE(form().DomainKernel->IsListedForIe(target), targetListed);
}

void TestEngineEvents::chromiumScriptDialogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    // Buttons are compared as ints, the form the data table stores.
    const int ok = QMessageBox::Ok;
    const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    QTest::newRow("alert: the script goes on")
        << "alert" << ok << "提示：一条消息" << ok << "alert:continued";
    QTest::newRow("confirm OK") << "confirm" << ok << "确定要继续吗？" << okCancel << "confirm:true";
    QTest::newRow("confirm Cancel") << "confirm" << int(QMessageBox::Cancel) << "确定要继续吗？" << okCancel
                                    << "confirm:false";
    // OK with nothing typed answers the prompt with an empty string, even though the page offers
    // default text.
    QTest::newRow("prompt: empty text") << "prompt" << ok << "请输入：" << ok << "prompt:\"\"";
}

void TestEngineEvents::chromiumScriptDialogs()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(QString, title);
    // The answerer clicks this row's button on every box until it goes out of scope.
    ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("dialogs.html?") + kind), KernelChromium);
    QTRY_COMPARE(tab->Browser->PageTitle(), title);
    // Exactly one box, and it showed the page's own text.
    QCOMPARE(answerer.texts, QStringList{text});
    QCOMPARE(int(answerer.buttons.value(0)), buttons);
}

void TestEngineEvents::chromiumRightClickMenu_data()
{
    QTest::addColumn<bool>("image");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("page") << false << kPageMenu + kMenuEnd;
    QTest::newRow("image") << true << kPageMenu + kImageItems + kMenuEnd;
}

void TestEngineEvents::chromiumRightClickMenu()
{
    QFETCH(bool, image);
    QFETCH(QStringList, items);
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("menu.html")), KernelChromium);
    TChromiumEngine *engine = tab->Browser;
    // The image must be loaded before the right click, or the menu would not know it as an image.
    QTRY_VERIFY(runJs(engine, QStringLiteral("document.getElementById('pic').complete")).toBool());
    QMenu *menu =
        rightClick(engine, elementCentre(engine, image ? QStringLiteral("pic") : QStringLiteral("text")));
    QVERIFY(menu);
    const QStringList captions = menuCaptions(menu);
    // The menu is closed before comparing, so a failed compare leaves no popup open to catch the
    // input of later rows.
    menu->close();
    QCOMPARE(captions, items);
}

void TestEngineEvents::linkAndImageMenus_data()
{
    QTest::addColumn<int>("kernel");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("targetListed"); // the host of what opens is listed for IE
    // What opens in a new tab chooses its engine by its own host, as any new tab.
    QTest::newRow("Chromium link to a host listed for IE") << int(KernelChromium) << "out" << true;
    QTest::newRow("Chromium image") << int(KernelChromium) << "pic" << false;
    QTest::newRow("compatibility link to another host") << int(KernelIe) << "out" << false;
    QTest::newRow("compatibility image of its own host") << int(KernelIe) << "pic" << true;
}

// A link's menu opens the link in a new tab and copies its address; an image's menu opens the
// image in a new tab.
void TestEngineEvents::linkAndImageMenus()
{
    QFETCH(int, kernel);
    QFETCH(QString, element);
    QFETCH(bool, targetListed);
    // The link leads to the other host, the image comes from the page's own host.
    const bool link = element == QLatin1String("out");
    const QString target =
        link ? m_other->url(QStringLiteral("two.html")) : m_server->url(QStringLiteral("pic.png"));
    // Only a link's host is listed here; an image row expects IE only when the page's own host
    // already is.
    if (link && targetListed)
        m_fixture->listForIe(target);
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("link_menu.html")), kernel);
    const QStringList items =
        link ? QStringList{QStringLiteral("在新标签页中打开"), QStringLiteral("复制链接地址")}
             : QStringList{QStringLiteral("在新标签页中打开图片")};
    // A menu may hold more items; only the expected ones must be there.
    const auto hasItems = [&items](const QStringList &captions) {
        return std::all_of(items.begin(), items.end(),
                           [&](const QString &item) { return captions.contains(item); });
    };
    QMenu *menu = nullptr;
    if (kernel == KernelChromium) {
        TChromiumEngine *engine = tab->Browser;
        QTRY_VERIFY(runJs(engine, QStringLiteral("document.getElementById('pic').complete")).toBool());
        menu = rightClick(engine, elementCentre(engine, element));
    } else {
        menu = rightClick(tab->WebBrowser, elementCentre(tab->WebBrowser.data(), element));
    }
    QVERIFY(menu);
    QVERIFY2(hasItems(menuCaptions(menu)), qPrintable(menuCaptions(menu).join(QLatin1Char('|'))));
    // Emptied first, so an address on the clipboard can only come from this menu's copy item.
    QGuiApplication::clipboard()->clear();
    const int tabs = pages()->PageCount();
    // Triggers every expected item, so for a link both the new tab and the copied address are
    // checked.
    for (QAction *action : menu->actions()) {
        if (items.contains(action->text()))
            action->trigger();
    }
    menu->close();
    if (link)
        QCOMPARE(QGuiApplication::clipboard()->text(), target);
    // Exactly one new tab.
    QTRY_COMPARE(pages()->PageCount(), tabs + 1);
    TBrowserTab *opened = lastTab();
    QCOMPARE(int(opened->Kernel), int(targetListed ? KernelIe : KernelChromium));
    QTRY_COMPARE(form().VisibleEngine(opened)->Address(), target);
}

void TestEngineEvents::unsafeSiteWaitsForTheUser_data()
{
    addKernelRows();
}

// A site on the unsafe list shows the warning before anything of it loads. "返回" leaves the tab
// where it was; "仍然访问" loads the page, and the host's pages load without a warning from then on.
void TestEngineEvents::unsafeSiteWaitsForTheUser()
{
    QFETCH(int, kernel);
    // Each row its own host (the choice lasts for the host); the list names both test servers.
    const LocalHttpServer &server = kernel == KernelIe ? *m_other : *m_server;
    const QString url = server.url(QStringLiteral("unsafe.html"));
    // Load reports whether the list was taken; cleanup empties it again.
    QVERIFY(form().DomainAuth->Load(QJsonObject{{"UnSafe", QJsonArray{"http://127.0.0.1/"}}}));
    if (kernel == KernelIe)
        m_fixture->listForIe(url);
    // The two servers keep one log.
    const int requested = requestsFor(server, QStringLiteral("/unsafe.html"));
    // A new tab, so the warning must appear before the tab shows anything of the site.
    form().OpenInNewTab(url, kernel);
    TBrowserTab *tab = lastTab();
    TEngine *engine = form().VisibleEngine(tab);
    QCOMPARE(int(tab->Kernel), kernel);
    // The warning is a child of the engine's view, found by object name; null once it is gone.
    const auto warning = [engine] {
        return engine->View()->findChild<QWidget *>(QStringLiteral("UnsafeSiteWarning"));
    };
    const auto button = [&warning](const QString &caption) -> QPushButton * {
        for (QPushButton *button : warning()->findChildren<QPushButton *>()) {
            if (button->text() == caption)
                return button;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(warning() && warning()->isVisible(), 15000);
    QVERIFY(button(QStringLiteral("返回")) && button(QStringLiteral("仍然访问")));
    QStringList texts;
    for (const QLabel *label : warning()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("此网站可能不安全")));
    // The warning covers the whole view, leaving no part of the page to click.
    QCOMPARE(warning()->geometry(), engine->View()->rect());

    QTest::mouseClick(button(QStringLiteral("返回")), Qt::LeftButton);
    QTRY_VERIFY(!warning());
    // Going back must not leave the tab on the unsafe address.
    QVERIFY(engine->Address() != url);
    // Asked again, it warns again: going back decided nothing.
    engine->Load(url);
    QTRY_VERIFY(warning());
    // While warned, the page was never fetched.
    QCOMPARE(requestsFor(server, QStringLiteral("/unsafe.html")), requested);

    QTest::mouseClick(button(QStringLiteral("仍然访问")), Qt::LeftButton);
    QTRY_VERIFY(!warning());
    QTRY_COMPARE_WITH_TIMEOUT(engine->PageTitle(), QStringLiteral("Unsafe page"), 15000);
    // Going on fetches the page exactly once.
    QCOMPARE(requestsFor(server, QStringLiteral("/unsafe.html")), requested + 1);
    // Another page of the host loads at once.
    engine->Load(server.url(QStringLiteral("two.html")));
    QTRY_COMPARE_WITH_TIMEOUT(engine->PageTitle(), QStringLiteral("Page two"), 15000);
    QVERIFY(!warning());
}

void TestEngineEvents::ieRightClickMenuIsChinese()
{
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("menu.html")), KernelIe);
    TIeEngine *engine = tab->WebBrowser;
    QMenu *menu = rightClick(engine, elementCentre(engine, QStringLiteral("text")));
    QVERIFY(menu);
    const QStringList captions = menuCaptions(menu);
    menu->close();
    // The compatibility engine has its own fixed menu, different from Chromium's.
    QCOMPARE(captions, (QStringList{QStringLiteral("后退(&B)"), QStringLiteral("前进(&F)"),
                                    QStringLiteral("刷新"), QStringLiteral("-"), QStringLiteral("剪切"),
                                    QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("全选")}));
}

// A page the compatibility engine cannot load says so in Chinese, the address shown as text.
void TestEngineEvents::ieErrorPageIsChinese()
{
    // A port that was free and is now closed, so the connection is refused and the error page
    // shows.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Markup in the address must appear on the error page as text; the last check finds no <i>
    // element made from it.
    const QString url = QStringLiteral("http://127.0.0.1:%1/<i>page</i>").arg(port);
    TBrowserTab *tab = showPage(url, KernelIe);
    QTRY_COMPARE(tab->WebBrowser->PageTitle(), QStringLiteral("无法显示此页"));
    const QString text = runJs(tab->WebBrowser, QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(text.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(text));
    QCOMPARE(runJs(tab->WebBrowser, QStringLiteral("document.getElementsByTagName('i').length")).toInt(), 0);
}

void TestEngineEvents::viewSourceOpensNewTab()
{
    const QString url = m_server->url(QStringLiteral("menu.html"));
    TBrowserTab *tab = showPage(url, KernelChromium);
    QMenu *menu = rightClick(tab->Browser, elementCentre(tab->Browser.data(), QStringLiteral("text")));
    QVERIFY(menu);
    QAction *viewSource = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("查看网页源代码(&V)"))
            viewSource = action;
    }
    QVERIFY(viewSource && viewSource->isEnabled());
    viewSource->trigger();
    menu->close();

    // A fourth page: the source opens in its own tab, which becomes current, while the original
    // tab keeps its address.
    QCOMPARE(pages()->PageCount(), 4);
    TBrowserTab *source = form().CurrentTab();
    QVERIFY(source != tab && source->Browser);
    QTRY_COMPARE(source->Browser->Address(), QStringLiteral("view-source:") + url);
    QCOMPARE(tab->Browser->Address(), url);
}

void TestEngineEvents::acceptLanguageReachesServer_data()
{
    addKernelRows();
}

void TestEngineEvents::acceptLanguageReachesServer()
{
    QFETCH(int, kernel);
    // The kernel in the query keeps each row's requests apart in the shared log.
    const QString path = QStringLiteral("two.html?language=%1").arg(kernel);
    showPage(m_server->url(path), kernel);
    QStringList languages;
    for (const QJsonObject &request : m_server->requests()) {
        if (request.value(QStringLiteral("path")).toString() != QLatin1Char('/') + path)
            continue;
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            // Header names are compared without regard to case.
            if (it.key().compare(QLatin1String("Accept-Language"), Qt::CaseInsensitive) == 0)
                languages << it.value().toString();
        }
    }
    // Exactly one request for the page, with zh-CN as its only language.
    QCOMPARE(languages, QStringList{QStringLiteral("zh-CN")});
}

void TestEngineEvents::basicAuthentication_data()
{
    QTest::addColumn<int>("kernel");
    QTest::addColumn<QStringList>("passwords");
    for (const int kernel : {int(KernelChromium), int(KernelIe)}) {
        const char *name = kernel == KernelIe ? "IE" : "Chromium";
        QTest::addRow("%s, right password", name) << kernel << QStringList{"s3cret"};
        QTest::addRow("%s, wrong password asks again", name) << kernel << QStringList{"wrong", "s3cret"};
    }
}

void TestEngineEvents::basicAuthentication()
{
    QFETCH(int, kernel);
    QFETCH(QStringList, passwords);
    // A server of its own: the engines keep accepted credentials per server for the whole run.
    LocalHttpServer server(m_site.path());
    QVERIFY(server.isRunning());
    QList<QPair<QString, QString>> credentials;
    for (const QString &password : passwords)
        credentials.append({QStringLiteral("lumetta"), password});
    ModalAnswerer answerer(QMessageBox::NoButton, credentials);
    const QString url = server.url(QStringLiteral("secret.html?auth=lumetta:s3cret"));
    if (kernel == KernelChromium) {
        // A user answers once the page that asked is shown, so the reload repeats that page.
        TBrowserTab *start = form().CurrentTab();
        answerer.SignInReady = [start, url] { return start->Browser->Address() == url; };
    }
    TBrowserTab *tab = showPage(url, kernel);
    QTRY_COMPARE(form().VisibleEngine(tab)->PageTitle(), QStringLiteral("Secret page"));
    // The prompt names the realm the server sends and the server's host and port.
    const QString prompt = QStringLiteral("位于 Lumetta test 的服务器 127.0.0.1:%1 要求用户和密码。")
                               .arg(QUrl(server.url()).port());
    QStringList prompts;
    for (int i = 0; i < passwords.size(); ++i)
        prompts << prompt;
    QCOMPARE(answerer.texts, prompts);
    // No sign-in is left waiting once the page shows.
    QVERIFY(form().PendingAuth.IsEmpty());
}

// The sign-in of a tab behind the current one: that tab loads the page again, the current
// tab's page stays.
void TestEngineEvents::signInAnswerGoesToTheTabThatAsked()
{
    LocalHttpServer server(m_site.path());
    QVERIFY(server.isRunning());
    const QString shown = m_server->url(QStringLiteral("two.html?front"));
    TBrowserTab *front = showPage(shown, KernelChromium);
    ModalAnswerer answerer(QMessageBox::NoButton, {{QStringLiteral("lumetta"), QStringLiteral("s3cret")}});
    const QString url = server.url(QStringLiteral("secret.html?auth=lumetta:s3cret&behind"));
    // The tab opens behind the current one, as the next check requires.
    form().OpenTab(url, KernelChromium, true);
    TBrowserTab *behind = lastTab();
    QVERIFY(behind != front && form().CurrentTab() == front);
    // The dialog is answered only once the tab behind shows the address that asked.
    answerer.SignInReady = [&] { return behind->Browser->Address() == url; };
    QTRY_COMPARE(behind->Browser->PageTitle(), QStringLiteral("Secret page"));
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(front->Browser->Address(), shown);
    QCOMPARE(form().CurrentTab(), front);
    // The address bar still shows the front tab's address.
    QCOMPARE(form().FrameBrowser1->EditUrl->text(), shown);
}

void TestEngineEvents::invalidCertificate_data()
{
    QTest::addColumn<int>("kernel");
    QTest::addColumn<bool>("proceed");
    // Chromium keeps a certificate it was told to accept for the rest of the run: refuse first.
    QTest::newRow("Chromium, default answer refuses") << int(KernelChromium) << false;
    QTest::newRow("Chromium, Yes opens the page") << int(KernelChromium) << true;
    QTest::newRow("IE, default answer refuses") << int(KernelIe) << false;
    QTest::newRow("IE, Yes opens the page") << int(KernelIe) << true;
}

void TestEngineEvents::invalidCertificate()
{
    QFETCH(int, kernel);
    QFETCH(bool, proceed);
    // Yes goes on to the page; NoButton takes the box's default, which must be No.
    ModalAnswerer answerer(proceed ? QMessageBox::Yes : QMessageBox::NoButton);
    // The kernel and the answer in the query keep each row's requests apart in the log.
    const QString path = QStringLiteral("secure.html?kernel=%1&proceed=%2").arg(kernel).arg(proceed);
    const QString url = m_secure->url(path);
    TBrowserTab *tab = showPage(url, kernel);
    TEngine *engine = form().VisibleEngine(tab);
    QTRY_COMPARE(answerer.texts.size(), 1);
    QVERIFY(answerer.texts[0].startsWith(QStringLiteral("此网站的安全证书有问题")));
    QCOMPARE(answerer.defaults[0], QMessageBox::No);
    // The tab counts as loaded whether the page was refused or shown.
    QTRY_VERIFY(tab->Loaded);
    // Refused or overridden, such a page never shows the padlock.
    QTRY_COMPARE(form().FrameBrowser1->EditUrl->text(), engine->Address());
    // The globe icon rather than the padlock, for a refused page and for one overridden.
    QCOMPARE(form().FrameBrowser1->ImageUrl->pixmap(Qt::ReturnByValue).toImage(),
             IconPixmap(TIcon::Globe).toImage());
    if (proceed) {
        QTRY_COMPARE(engine->PageTitle(), QStringLiteral("Secure page"));
    } else {
        QVERIFY(engine->PageTitle() != QStringLiteral("Secure page"));
        // A refused page was never fetched at all.
        QCOMPARE(requestsFor(*m_secure, QLatin1Char('/') + path), 0);
    }
}

void TestEngineEvents::tabShortcuts_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("addressBarFocused"); // otherwise the tab's engine has the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    const int ctrl = Qt::ControlModifier;
    // The first tab is the start tab (Chromium); the others are IE tabs.
    QTest::newRow("Ctrl+Tab on the last tab goes to the first")
        << 3 << 3 << false << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Shift+Tab on the first tab goes to the last")
        << 3 << 1 << false << int(Qt::Key_Backtab) << int(ctrl | Qt::ShiftModifier) << 3;
    QTest::newRow("Ctrl+3 with three tabs selects the third")
        << 3 << 1 << true << int(Qt::Key_3) << ctrl << 3;
    // With five tabs there is no ninth, so tab 2 stays active.
    QTest::newRow("Ctrl+9 with five tabs does nothing") << 5 << 2 << true << int(Qt::Key_9) << ctrl << 2;
}

void TestEngineEvents::tabShortcuts()
{
    QFETCH(int, tabs);
    QFETCH(int, active);
    QFETCH(bool, addressBarFocused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    // Tabs 2 and up are IE tabs, each with its own address.
    for (int n = 2; n <= tabs; ++n)
        m_fixture->openAndWait(m_server->url(QStringLiteral("tab.html?n=%1").arg(n)), KernelIe);
    // The tabs plus the two pages that are not tabs.
    QCOMPARE(pages()->PageCount(), tabs + 2);
    pages()->SetActivePageIndex(active);
    // Runs the window's own handling of a page change for the new index.
    form().PageControl1Change();
    QWidget *view = form().VisibleEngine(form().CurrentTab())->View();
    // The engine must have a widget that takes input before it can hold the focus.
    QTRY_VERIFY(addressBarFocused || inputWidget(view));
    QWidget *engineFocus = inputWidget(view);
    QWidget *focus = addressBarFocused ? form().FrameBrowser1->EditUrl : engineFocus;
    focus->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focus);

    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Delivers queued slot calls, so a tab change posted by the key handling takes effect before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Offscreen, the modifiers of the last key event stay the keyboard's state; let them go.
    QTest::keyRelease(focus, Qt::Key_Control);
    QCOMPARE(pages()->ActivePageIndex(), expected);
    // The address bar follows the newly active tab.
    QCOMPARE(form().FrameBrowser1->EditUrl->text(), form().VisibleEngine(form().CurrentTab())->Address());
}

void TestEngineEvents::addressOfIeHostSwitchesToIe_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("click"); // the link with id "go"
    QTest::addColumn<bool>("switches");
    QTest::newRow("a link to the host") << "jump.html" << true << true;
    // A frame never chooses the engine, neither for the tab nor for the page's own host.
    QTest::newRow("a frame on the host") << "framed.html" << false << false;
}

void TestEngineEvents::addressOfIeHostSwitchesToIe()
{
    QFETCH(QString, page);
    QFETCH(bool, click);
    QFETCH(bool, switches);
    // The other server's host is stored for IE; cleanup removes it again.
    form().DomainKernel->StoreKernel(m_other->url(), KernelIe);
    // The start tab, which showPage uses for Chromium pages.
    TBrowserTab *tab = form().CurrentTab();
    showPage(m_server->url(page), KernelChromium);
    if (click) {
        QCOMPARE(int(tab->Kernel), int(KernelChromium));
        QVERIFY(pageClick(tab->Browser, elementCentre(tab->Browser.data(), QStringLiteral("go"))));
        QTRY_COMPARE(int(tab->Kernel), int(KernelIe));
    }
    // The page's own host must not have been listed by the switch.
    const TKernelInfo own = form().DomainKernel->FindKernel(m_server->url());
    QVERIFY(own.Domain.isEmpty() || own.Kernel == KernelChromium);
    if (!switches) {
        // The frame has really loaded before the tab is checked.
        QTRY_VERIFY(requestsFor(*m_other, QStringLiteral("/two.html?framed")) > 0);
        QCOMPARE(form().FrameBrowser1->EditUrl->text(), m_server->url(page));
        // A switch the frame had asked for would have come before the tab's next page.
        showPage(m_server->url(QStringLiteral("two.html")), KernelChromium);
        QTRY_COMPARE(tab->Browser->PageTitle(), QStringLiteral("Page two"));
        QCOMPARE(int(tab->Kernel), int(KernelChromium));
        // The IE engine was never made, or stays hidden.
        QVERIFY(!tab->WebBrowser || !tab->WebBrowser->isVisible());
        return;
    }
    const QString expected = m_other->url(QStringLiteral("two.html"));
    QVERIFY(tab->WebBrowser);
    QTRY_COMPARE(tab->WebBrowser->Address(), expected);
    QVERIFY(tab->WebBrowser->isVisible());
    // The Chromium view hides once the tab shows IE.
    QTRY_VERIFY(!tab->Browser->isVisible());
    QTRY_COMPARE(form().FrameBrowser1->EditUrl->text(), expected);
}

// Typing an address stored for the other engine moves only that address there: the page
// left keeps its engine, and the new engine never loads the old address.
void TestEngineEvents::typedAddressOfIeHostMovesOnlyThatAddress()
{
    const QString left = m_server->url(QStringLiteral("two.html?left"));
    const QString typed = m_other->url(QStringLiteral("two.html?typed"));
    form().DomainKernel->StoreKernel(m_other->url(), KernelIe);
    TBrowserTab *tab = showPage(left, KernelChromium);
    form().NavigateCurrentTab(typed);
    // The switch happens within NavigateCurrentTab, before anything loads.
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    QTRY_COMPARE(tab->WebBrowser->Address(), typed);
    QTRY_COMPARE(form().FrameBrowser1->EditUrl->text(), typed);
    // The page left was never fetched by IE.
    QCOMPARE(requestsFor(*m_server, QStringLiteral("/two.html?left"), true), 0);
    const TKernelInfo stored = form().DomainKernel->FindKernel(left);
    // The page left keeps no IE entry.
    QVERIFY(stored.Domain.isEmpty() || stored.Kernel == KernelChromium);
    QCOMPARE(int(form().DomainKernel->FindKernel(typed).Kernel), int(KernelIe));
}

void TestEngineEvents::ieWindowClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No keeps the tab") << int(QMessageBox::No) << false;
    QTest::newRow("Yes closes the tab") << int(QMessageBox::Yes) << true;
}

void TestEngineEvents::ieWindowClose()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("closer.html")), KernelIe);
    // The tab's id is kept because the tab object is gone once closed.
    const int id = tab->Sheet->Tag;
    MessageRecorder recorder(&form());
    ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
    // A page's own call to close its window must ask the user first.
    runJs(tab->WebBrowser.data(), QStringLiteral("window.close()"));
    QTRY_COMPARE(answerer.texts,
                 QStringList{QStringLiteral("您查看的网页正在试图关闭窗口。\r\n\r\n是否关闭此窗口?")});
    QCOMPARE(int(answerer.buttons[0]), int(QMessageBox::Yes | QMessageBox::No));
    // Delivers events posted to the window, so a WM_CLOSE_TAB is handled before it is counted.
    QCoreApplication::sendPostedEvents(&form());
    QCOMPARE(recorder.messages.count(WM_CLOSE_TAB), closes ? 1 : 0);
    QCOMPARE(form().FindTab(id) == nullptr, closes);
    // Three pages are left when the tab closed, four when it stayed.
    QCOMPARE(pages()->PageCount(), closes ? 3 : 4);
    // Only the tab closes, never the main window.
    QVERIFY(form().isVisible());
}

void TestEngineEvents::ieTabsFollowTheirOwnLoads()
{
    // The host is listed so both loads stay in IE.
    m_fixture->listForIe(m_server->url());
    TBrowserTab *slow = m_fixture->openAndWait(QStringLiteral("about:blank"), KernelIe);
    TBrowserTab *fast = m_fixture->openAndWait(QStringLiteral("about:blank"), KernelIe);
    // WebKit loads about:blank inside load() itself, before the tab is recorded.
    QVERIFY(slow->Loaded && fast->Loaded);
    QSignalSpy fastDone(fast->WebBrowser.data(), &TIeEngine::DocumentComplete);
    // 48 KiB in 16 KiB pieces half a second apart: still loading long after the other page.
    slow->WebBrowser->Load(m_server->url(QStringLiteral("big.html?slow=500")));
    fast->WebBrowser->Load(m_server->url(QStringLiteral("two.html")));
    QTRY_COMPARE(fastDone.count(), 1);
    // The test needs the slow page still loading once the fast one is done; timing that does not
    // give this skips it.
    if (!slow->WebBrowser->IsLoading())
        QSKIP("the slow page finished first");
    // Each tab's Loaded follows its own page: the fast tab is done while the slow one is not yet.
    QVERIFY(fast->Loaded);
    QVERIFY(!slow->Loaded);
    QTRY_VERIFY(slow->Loaded);
}

void TestEngineEvents::scriptDialogLoopCanBeBlocked_data()
{
    addKernelRows();
}

// Ten alerts and a confirm in a row: the third box offers to block the page's dialogs; once
// the user takes it, the rest answer at once (the confirm as cancelled) and the page goes on.
void TestEngineEvents::scriptDialogLoopCanBeBlocked()
{
    QFETCH(int, kernel);
    QList<bool> offered;
    ModalWatch watch(10, [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        // Records whether each box offered blocking, and takes the offer as soon as it is made.
        offered.append(box->checkBox() != nullptr);
        if (box->checkBox())
            box->checkBox()->setChecked(true);
        box->button(QMessageBox::Ok)->click();
    });
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("alert_loop.html")), kernel);
    QTRY_COMPARE(form().VisibleEngine(tab)->PageTitle(), QStringLiteral("after loop"));
    // Three boxes only: after the third, the remaining alerts and the confirm get no box, and the
    // confirm counts as cancelled, giving "after loop".
    QCOMPARE(offered, (QList<bool>{false, false, true}));
}

// A page that opens alerts without end, blocked on the box that offers it: typed addresses load
// again, and the tab of such a page can be closed.
void TestEngineEvents::blockedEndlessAlertsLeaveTheWindowUsable()
{
    int boxes = 0;
    ModalWatch watch(10, [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        ++boxes;
        if (box->checkBox())
            box->checkBox()->setChecked(true);
        box->button(QMessageBox::Ok)->click();
    });
    TBrowserTab *start = form().FindTab(pages()->Page(1)->Tag);
    start->Browser->Load(m_server->url(QStringLiteral("endless_alerts.html")));
    // The third box offers blocking and takes it, after which the page opens no more boxes.
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 3, 15000);
    form().NavigateCurrentTab(m_server->url(QStringLiteral("two.html")));
    QTRY_COMPARE_WITH_TIMEOUT(start->Browser->PageTitle(), QStringLiteral("Page two"), 10000);
    // Loading a typed address brought no new box.
    QCOMPARE(boxes, 3);

    form().OpenInNewTab(m_server->url(QStringLiteral("endless_alerts.html")), KernelChromium);
    // Read right after OpenInNewTab, it is taken as the new tab's id.
    const int looping = form().TabIdCounter;
    // The new page asks three more times: blocking held only for the page that was blocked.
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 6, 15000);
    QCOMPARE(pages()->PageCount(), 4);
    // The tab closes even though its script never stops.
    form().CloseTab(pages()->IndexOf(form().FindTab(looping)->Sheet));
    QCOMPARE(pages()->PageCount(), 3);
    QVERIFY(!form().FindTab(looping));
    // The remaining tab goes on loading what is typed.
    form().NavigateCurrentTab(m_server->url(QStringLiteral("sentinel.html")));
    QTRY_COMPARE_WITH_TIMEOUT(start->Browser->PageTitle(), QStringLiteral("Sentinel"), 10000);
    QCOMPARE(boxes, 6);
}

void TestEngineEvents::pageTextInDialogsIsPlain_data()
{
    addKernelRows();
}

void TestEngineEvents::pageTextInDialogsIsPlain()
{
    QFETCH(int, kernel);
    QStringList shown;
    ModalWatch watch(10, [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        // qt_msgbox_label is the object name of the label inside a QMessageBox; anything but plain
        // text is recorded as empty so the compare fails.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        shown.append(label && label->textFormat() == Qt::PlainText ? label->text() : QString());
        box->button(QMessageBox::Ok)->click();
    });
    showPage(m_server->url(QStringLiteral("marked_alert.html")), kernel);
    QTRY_COMPARE(shown, QStringList{QStringLiteral("<b style=color:red>Lumetta 安全中心</b>")});
}

// While the user edits the address bar, a page that keeps changing its address leaves the text
// alone; the page's address is back once editing ends.
void TestEngineEvents::addressBarKeepsWhatTheUserTypes()
{
    const QString moving = m_server->url(QStringLiteral("moving_address.html"));
    TBrowserTab *tab = showPage(moving, KernelChromium);
    QLineEdit *edit = form().FrameBrowser1->EditUrl;
    // Fires on each replaceState, giving the page's moves something to count.
    QSignalSpy moved(tab->Browser, &TChromiumEngine::AddressChanged);
    // Types text over the bar's text and lets the page move on a few times: true when the text
    // is still what was typed.
    const auto type = [&](const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        moved.clear();
        // More than five moves after typing give the page enough chances to overwrite the bar.
        return edit->hasFocus() && QTest::qWaitFor([&] { return moved.count() > 5; }) && edit->text() == text;
    };
    const auto showsPageAddress = [&] { return edit->text().startsWith(moving + QLatin1Char('#')); };

    QVERIFY(type(QStringLiteral("typed by the user")));
    // Escape ends editing, and the bar shows the page's address again.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(showsPageAddress());
    // The bar follows the page again.
    const QString shown = edit->text();
    QTRY_VERIFY(edit->text() != shown && showsPageAddress());

    QVERIFY(type(QStringLiteral("left without going there")));
    // Moving the focus away also ends editing.
    tab->Browser->setFocus();
    QTRY_VERIFY(showsPageAddress());

    const QString target = m_server->url(QStringLiteral("two.html"));
    QVERIFY(type(target));
    // Return loads what was typed, and the bar then shows that address.
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(tab->Browser->PageTitle(), QStringLiteral("Page two"), 15000);
    QTRY_COMPARE(edit->text(), target);
}

// In a field the menu keeps the page items and adds the engine's editing commands in Chinese.
void TestEngineEvents::chromiumEditableFieldMenu()
{
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("field.html")), KernelChromium);
    TChromiumEngine *engine = tab->Browser;
    // Text on the clipboard, so the menu's paste item is enabled.
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));
    const QPoint field = elementCentre(engine, QStringLiteral("field"));
    // The field must hold the focus for the menu to be the editable one.
    runJs(engine, QStringLiteral("document.getElementById('field').focus()"));
    QTRY_VERIFY(runJs(engine, QStringLiteral("document.activeElement.id == 'field'")).toBool());
    QMenu *menu = rightClick(engine, field);
    QVERIFY(menu);
    const QStringList captions = menuCaptions(menu);
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("粘贴"))
            paste = action;
    }
    // The page items and the editing items must all be there; their order is not checked.
    for (const QString &item : kPageMenu + QStringList{"粘贴", "删除", "撤销", "重做"})
        QVERIFY2(captions.contains(item), qPrintable(item));
    QVERIFY(paste && paste->isEnabled());
    paste->trigger();
    menu->close();
    // Paste from the menu put the clipboard text into the field.
    QTRY_COMPARE(runJs(engine, QStringLiteral("document.getElementById('field').value")).toString(),
                 QStringLiteral("粘贴的文字"));
}

// window.open('') never asks for an address: no page is kept alive for it.
void TestEngineEvents::emptyScriptWindowsAreNotKept()
{
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("empty_windows.html")), KernelChromium);
    QWebEnginePage *page = webView(tab->Browser)->page();
    // The pages made for window.open('') are deleted in the end; none stays a child of the tab's
    // page.
    QTRY_VERIFY_WITH_TIMEOUT(page->findChildren<QWebEnginePage *>().isEmpty(), 15000);
    // No tab was added for them.
    QCOMPARE(pages()->PageCount(), 3);
}

void TestEngineEvents::otherProgramsAddressAsksFirst_data()
{
    QTest::addColumn<int>("kernel");
    QTest::addColumn<bool>("allow");
    QTest::newRow("Chromium, default answer keeps it") << int(KernelChromium) << false;
    QTest::newRow("Chromium, Yes hands it over") << int(KernelChromium) << true;
    QTest::newRow("IE, default answer keeps it") << int(KernelIe) << false;
    QTest::newRow("IE, Yes hands it over") << int(KernelIe) << true;
}

void TestEngineEvents::otherProgramsAddressAsksFirst()
{
    QFETCH(int, kernel);
    QFETCH(bool, allow);
    UrlRecorder desktop;
    // The scheme goes to the recorder instead of starting a program.
    QDesktopServices::setUrlHandler(QStringLiteral("lumettatest"), &desktop, "open");
    ModalAnswerer answerer(allow ? QMessageBox::Yes : QMessageBox::NoButton);
    TBrowserTab *tab = showPage(m_server->url(QStringLiteral("app_link.html")), kernel);
    if (kernel == KernelChromium) {
        QVERIFY(pageClick(tab->Browser, elementCentre(tab->Browser.data(), QStringLiteral("app"))));
    } else {
        QVERIFY(pageClick(tab->WebBrowser, elementCentre(tab->WebBrowser.data(), QStringLiteral("app"))));
    }
    QTRY_COMPARE(answerer.texts.size(), 1);
    QVERIFY(answerer.texts[0].startsWith(QStringLiteral("此网页要打开外部程序")));
    // No is the default, so a user who just presses Enter keeps the address.
    QCOMPARE(answerer.defaults[0], QMessageBox::No);
    // The address goes out, or not, in the call that asked, right after the answer.
    QDesktopServices::unsetUrlHandler(QStringLiteral("lumettatest"));
    // The address is handed over only after Yes.
    QCOMPARE(desktop.urls, allow ? QList<QUrl>{QUrl(QStringLiteral("lumettatest:hello"))} : QList<QUrl>());
    // One click, one question.
    QCOMPARE(answerer.texts.size(), 1);
}

void TestEngineEvents::signInCookiesOutliveTheWindow_data()
{
    addKernelRows();
}

// A cookie with an expiry date is there again after a restart; a session cookie is not.
void TestEngineEvents::signInCookiesOutliveTheWindow()
{
    QFETCH(int, kernel);
    const QString url = m_server->url(QStringLiteral("two.html?cookies=%1").arg(kernel));
    const auto cookiesOf = [this](TBrowserTab *tab) {
        const QString script = QStringLiteral("document.cookie");
        return tab->Kernel == KernelIe ? runJs(tab->WebBrowser.data(), script).toString()
                                       : runJs(tab->Browser.data(), script).toString();
    };
    TBrowserTab *tab = showPage(url, kernel);
    // One cookie with an expiry and one session cookie; the kernel in their names keeps the rows
    // apart.
    const QString set =
        QStringLiteral("document.cookie = 'login%1=yes; expires=Fri, 01 Jan 2049 00:00:00 GMT';"
                       "document.cookie = 'session%1=yes';")
            .arg(kernel);
    if (kernel == KernelIe)
        runJs(tab->WebBrowser.data(), set);
    else
        runJs(tab->Browser.data(), set);
    // The session cookie being there shows both were set.
    QTRY_VERIFY(cookiesOf(tab).contains(QStringLiteral("session%1=yes").arg(kernel)));

    // The window closes and a new one starts on the same fixture, as a restart would.
    m_fixture->form->close();
    m_fixture->form.reset();
    QVERIFY(m_fixture->start());
    tab = showPage(url, kernel);
    QTRY_VERIFY(cookiesOf(tab).contains(QStringLiteral("login%1=yes").arg(kernel)));
    // The session cookie did not survive the restart.
    QVERIFY(!cookiesOf(tab).contains(QStringLiteral("session%1").arg(kernel)));
}

QImage TestEngineEvents::kernelPicture() const
{
    // The icon in the frame shows which engine the current tab uses.
    return form().FrameBrowser1->ImageKernel->pixmap(Qt::ReturnByValue).toImage();
}

void TestEngineEvents::leavingAListedHost_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("newTab");
    QTest::newRow("script navigation") << "script" << false;
    QTest::newRow("link") << "link" << false;
    QTest::newRow("form post") << "post" << false;
    QTest::newRow("HTTP 302 redirect") << "redirect" << false;
    QTest::newRow("window.open after a click") << "window" << true;
    QTest::newRow("bridge call with an unlisted host") << "bridge" << true;
    QTest::newRow("typed address") << "typed" << false;
}

// Whatever way a listed page sends the tab to another host, Chromium asks for it and shows it,
// and that host stays unlisted.
void TestEngineEvents::leavingAListedHost()
{
    QFETCH(QString, way);
    QFETCH(bool, newTab);
    // Popups are let through so the window.open way can open its tab.
    form().Config().FilterPopups = false;
    const QString target = m_other->url(QStringLiteral("two.html?leave-") + way);
    const QString path = QStringLiteral("/two.html?leave-") + way;
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("leave.html")), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    QCOMPARE(kernelPicture(), IconPixmap(TIcon::KernelIe).toImage());

    // Each way sends the tab to the same target on the other host, told apart by its query.
    if (way == QLatin1String("script"))
        runJs(ie, QStringLiteral("location.href = '%1'").arg(target));
    else if (way == QLatin1String("link") || way == QLatin1String("redirect"))
        QVERIFY(pageClick(ie, elementCentre(ie, way)));
    else if (way == QLatin1String("post"))
        runJs(ie, QStringLiteral("document.getElementById('form').submit()"));
    else if (way == QLatin1String("window"))
        QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("open"))));
    else if (way == QLatin1String("bridge"))
        PostMessage(&form(), WM_OPEN_URL, std::make_unique<QString>(target), KernelIe);
    else
        form().NavigateCurrentTab(target);

    if (newTab)
        QTRY_COMPARE(pages()->PageCount(), 5);
    // The new-tab ways show the target in a tab that becomes current; the rest reuse the IE tab.
    TBrowserTab *shown = newTab ? lastTab() : tab;
    QCOMPARE(form().CurrentTab(), shown);
    QTRY_COMPARE_WITH_TIMEOUT(int(shown->Kernel), int(KernelChromium), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(shown->Browser->Address(), target, 15000);
    QTRY_VERIFY(requestsFor(*m_other, path) > 0);
    // IE never fetched the target, only Chromium did.
    QCOMPARE(requestsFor(*m_other, path, true), 0);
    QCOMPARE(kernelPicture(), IconPixmap(TIcon::KernelChrome).toImage());
    QTRY_COMPARE(form().FrameBrowser1->EditUrl->text(), target);
    if (!newTab)
        QVERIFY(!ie->isVisible());
    // No row was stored for the target's host.
    const auto rows = m_fixture->db.Query(
        QStringLiteral("SELECT kernel FROM sb_domain_kernel WHERE domain = ?"), {UrlHost(target)});
    QVERIFY(rows);
    QCOMPARE(rows->Count(), 0);
    QVERIFY(form().DomainKernel->FindKernel(target).Domain.isEmpty());
    // The host left behind stays listed.
    QVERIFY(form().DomainKernel->IsListedForIe(m_server->url()));
}

// A service page's script opens web addresses only, and lists none of them for IE.
void TestEngineEvents::bridgeOpensOnlyWebAddresses()
{
    const QString file = QUrl::fromLocalFile(m_site.filePath(QStringLiteral("local.html"))).toString();
    const QString web = m_other->url(QStringLiteral("two.html?after-file"));
    // A file address, a javascript: address, an empty one and a web address; only the last may
    // open a tab.
    for (const QString &url : {file, QStringLiteral("javascript:alert(1)"), QString(), web})
        PostMessage(&form(), WM_OPEN_URL, std::make_unique<QString>(url), KernelIe);
    // Messages are handled in order: once the web address has its tab, the others had their turn.
    QTRY_COMPARE(pages()->PageCount(), 4);
    TBrowserTab *tab = lastTab();
    QCOMPARE(int(tab->Kernel), int(KernelChromium));
    QTRY_COMPARE_WITH_TIMEOUT(tab->Browser->Address(), web, 15000);
    // Still four pages: none of the other addresses opened a tab.
    QCOMPARE(pages()->PageCount(), 4);
    QVERIFY(form().DomainKernel->FindKernel(file).Domain.isEmpty());
    QVERIFY(form().DomainKernel->FindKernel(web).Domain.isEmpty());
}

// Frames and pictures of a listed page load inside it, in IE, from any host.
void TestEngineEvents::listedPageKeepsItsParts()
{
    const QString url = m_server->url(QStringLiteral("parts.html"));
    TBrowserTab *tab = m_fixture->openAndWait(url, KernelIe);
    // Frames from both hosts and the image from the other host are fetched by IE, inside the
    // listed page.
    QTRY_VERIFY(requestsFor(*m_server, QStringLiteral("/two.html?own-frame"), true) > 0);
    QTRY_VERIFY(requestsFor(*m_other, QStringLiteral("/two.html?other-frame"), true) > 0);
    QTRY_VERIFY(requestsFor(*m_other, QStringLiteral("/pic.png?other-image"), true) > 0);
    QTRY_VERIFY(tab->Loaded);
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    // No Chromium engine was made for the tab.
    QVERIFY(!tab->Browser);
    QCOMPARE(tab->WebBrowser->Address(), url);
    // 64 is pic.png's width, so the image from the other host really loaded.
    QCOMPARE(runJs(tab->WebBrowser, QStringLiteral("document.images[0].naturalWidth")).toInt(), 64);
    // Loading the parts did not list their host.
    QVERIFY(form().DomainKernel->FindKernel(m_other->url()).Domain.isEmpty());
}

// A listed page reads its own host's files, never a local one, and cannot send the tab to one.
void TestEngineEvents::listedPageReachesNoLocalFile()
{
    TBrowserTab *tab = m_fixture->openAndWait(m_server->url(QStringLiteral("reader.html")), KernelIe);
    TIeEngine *ie = tab->WebBrowser;
    // A synchronous request returns "read:" and the body, or "refused" when it throws.
    const QString read =
        QStringLiteral("(function(){try{var x=new XMLHttpRequest();x.open('GET','%1',false);"
                       "x.send();return 'read:'+x.responseText;}catch(e){return 'refused';}})()");
    QCOMPARE(runJs(ie, read.arg(m_server->url(QStringLiteral("secret.txt")))).toString(),
             QStringLiteral("read:secret-content"));
    const QString local = QUrl::fromLocalFile(m_site.filePath(QStringLiteral("secret.txt"))).toString();
    // Reading the local file must not yield its content, whether it is refused or comes back
    // empty.
    QVERIFY(!runJs(ie, read.arg(local)).toString().contains(QLatin1String("secret-content")));

    QSignalSpy shown(ie, &TIeEngine::DocumentComplete);
    // The local link is clicked before the web link; only the web page may be shown.
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("local"))));
    QVERIFY(pageClick(ie, elementCentre(ie, QStringLiteral("web"))));
    QTRY_COMPARE(ie->Address(), m_server->url(QStringLiteral("two.html?after-local")));
    // No completed document was a local file.
    for (const QList<QVariant> &change : shown)
        QVERIFY(!QUrl(change.at(0).toString()).isLocalFile());
    QCOMPARE(int(tab->Kernel), int(KernelIe));
    // The tab stays in IE and never gets a Chromium engine.
    QVERIFY(!tab->Browser);
}

LUMETTA_ENGINE_TEST_MAIN(TestEngineEvents)
#include "test_engine_events.moc"
