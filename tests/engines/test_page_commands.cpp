/*
 * Drives the main window's page commands against pages served by a local server, on both engines:
 * zoom, find, saving page source and images, page pictures, printing and developer tools. One main
 * window is built for the whole case, so tests share it and cleanup must put it back: extra tabs
 * closed, Chromium stored again as the host's kernel, the start tab back on Chromium, tools closed
 * and zoom restored. show is the one way tests load a page, into the start tab for Chromium or a
 * new tab for IE. FindRecorder, sendKey and ctrlWheel feed and watch the form as the window system
 * would.
 */
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/dev_tools.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/form_find_web_page.h"
#include "browser/engines/ie_engine.h"
#include "browser/engines/page_commands.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/page_control.h"
#include "common/messages.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_site.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCodec>
#include <QWebEngineFindTextResult>

#include <cmath>

namespace
{
// The texts of WM_FIND requests as they reach the main window.
class FindRecorder : public QObject
{
public:
    // The filter is installed at construction; Qt removes it when the recorder is destroyed, so a
    // stack recorder observes only its own test.
    explicit FindRecorder(QObject *target) { target->installEventFilter(this); }
    // Copies of each request's payload, in the order the form received them.
    QList<TFindRequest> requests;

protected:
    // Returns false so the form still handles every WM_FIND; the recorder only watches.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Type(WM_FIND))
            requests.append(*static_cast<TMessageEvent<TFindRequest> *>(event)->payload());
        return false;
    }
};

// A key as the window system delivers it; a shortcut's action runs once the key is delivered.
void sendKey(QWidget *target, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, target, key, modifiers);
    // Shortcut actions arrive as queued calls; flushing them here means the action has run when
    // sendKey returns, so callers can check state at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A delta of 120 is one wheel notch; in zoomPerKernel +120 moves ZoomStep up one (from -3 to -2)
// and -120 down one.
void ctrlWheel(QWidget *target, int delta)
{
    QWheelEvent wheel(QPointF(10, 10), QPointF(target->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// The body's CSS zoom, or 1 when the page set none.
double ieBodyZoom(TIeEngine *engine)
{
    return runJs(engine, QStringLiteral("Number(document.body.style.zoom||1)")).toDouble();
}
} // namespace

class TestPageCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void zoomPerKernel_data();
    void zoomPerKernel();
    void findInChromium();
    void findInIe();
    void findTellsWhatItFound_data();
    void findTellsWhatItFound();
    void savedPageReadsTheSame_data();
    void savedPageReadsTheSame();
    void saveImageFromServer();
    void pagePictures();
    void printing_data();
    void printing();
    void devTools();

private:
    TFormMain &form() const { return *m_fixture->form; }
    TPageControl *pages() const { return form().FrameBrowser1->PageControl1; }
    // cleanup keeps three pages by closing the one before the last, so the page at index 1 stays
    // the start tab for every test.
    TBrowserTab *startTab() const { return form().FindTab(pages()->Page(1)->Tag); }
    TBrowserTab *show(const QString &page, int kernel);
    // Null once the find window is closed, which the find tests use to see it gone.
    TFormFindWebPage *findWindow() const { return form().findChild<TFormFindWebPage *>(); }

    TestSite m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestPageCommands::initTestCase()
{
    // Registered so QSignalSpy can keep findTextFinished's argument for activeMatch to read.
    qRegisterMetaType<QWebEngineFindTextResult>();
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
    QVERIFY(m_site.write(QStringLiteral("find.html"),
                         "<html><head><meta charset='utf-8'><title>Find</title></head>"
                         "<body><p>apple one Apple two apple</p></body></html>"));
    // UTF-8 declared with a blank after the semicolon, as many servers and pages write it.
    QVERIFY(m_site.write(QStringLiteral("utf8.html"),
                         QStringLiteral("<html><head><meta http-equiv='Content-Type' content='text/html; "
                                        "charset=UTF-8'><title>UTF8</title></head><body><p>中文 Ελληνικά "
                                        "한국어 €</p></body></html>")
                             .toUtf8()));
    // GBK encodes the code-page pages to the bytes a server in that encoding would send.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QVERIFY(
        m_site.write(QStringLiteral("gbk.html"),
                     gbk->fromUnicode(QStringLiteral("<html><head><meta charset='gb2312'><title>GBK</title>"
                                                     "</head><body><p>简体中文网页</p></body></html>"))));
    // A code-page page whose text holds characters that code page lacks.
    QVERIFY(
        m_site.write(QStringLiteral("outside.html"),
                     gbk->fromUnicode(QStringLiteral("<html><head><meta charset='gbk'><title>Outside</title>"
                                                     "</head><body><p>中文 &#xD55C;&#xAD6D;&#xC5B4; "
                                                     "&#x1F600;</p></body></html>"))));
    // The 3000-pixel div sets the page's height for pagePictures and for the page count in
    // printing.
    QVERIFY(m_site.write(
        QStringLiteral("tall.html"),
        "<html><head><meta charset='utf-8'><title>Tall</title></head>"
        "<body style='margin:0'><div style='height:3000px;width:500px'>tall, with form controls the engine "
        "draws in the window's style: <input value='field'><button>go</button><select><option>one</option>"
        "</select><input type='checkbox' checked></div></body></html>"));
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_site.filePath(QStringLiteral("pic.png"))));

    // Built once here and shared by every test, unlike the per-test fixtures elsewhere.
    m_fixture = std::make_unique<MainWindowFixture>(
        QList<QPair<int, QString>>{{13, QStringLiteral("0")}, {3, QString()}});
    QVERIFY(m_fixture->start());
    form().activateWindow();
    // Keys sent to the form reach its shortcuts only while it is the active window.
    QVERIFY(QTest::qWaitForWindowActive(&form()));
}

void TestPageCommands::cleanupTestCase()
{
    if (m_fixture && m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// Back to the start tab alone, on Chromium.
void TestPageCommands::cleanup()
{
    // Closes the page just before the last until three remain.
    while (pages()->PageCount() > 3)
        form().CloseTab(pages()->PageCount() - 2);
    // An IE tab stored its kernel for the test host; the next test starts on Chromium again.
    form().DomainKernel->StoreKernel(m_server->url(), KernelChromium);
    TBrowserTab *start = startTab();
    // SwitchKernel flips the tab's engine, so it is called only when the start tab is not on
    // Chromium.
    if (start->Kernel != KernelChromium)
        form().SwitchKernel(start);
    // NDevelopToolClick toggles the tools, so it runs only when they are open.
    if (start->DevToolsOpen)
        form().NDevelopToolClick();
    // Zoom is reset so the next test starts at 100%.
    form().NZoomRestoreClick();
}

// A Chromium page goes to the start tab, whose engine is up; an IE page gets a tab of its own.
TBrowserTab *TestPageCommands::show(const QString &page, int kernel)
{
    const QString url = m_server->url(page);
    if (kernel == KernelIe)
        return m_fixture->openAndWait(url, KernelIe);
    TBrowserTab *tab = startTab();
    // The spy is made before Load so that a load finishing at once is still seen.
    QSignalSpy finished(webView(tab->Browser), &QWebEngineView::loadFinished);
    tab->Browser->Load(url);
    // A load that times out only warns; the tab is still returned and the caller's checks fail
    // instead.
    if (!finished.wait(15000))
        qWarning("page did not finish loading");
    return tab;
}

// Keys and the wheel with Ctrl zoom the visible engine; five steps out is the floor.
void TestPageCommands::zoomPerKernel_data()
{
    // The rows give each kernel in turn, fetched as int kernel.
    addKernelRows();
}

void TestPageCommands::zoomPerKernel()
{
    QFETCH(int, kernel);
    TBrowserTab *tab = show(QStringLiteral("find.html"), kernel);
    QVERIFY(tab);
    const auto engineZoom = [tab] {
        return tab->Kernel == KernelIe ? ieBodyZoom(tab->WebBrowser) : tab->Browser->ZoomFactor();
    };
    const auto texts = [this] {
        return form().bsSkinPopupMenuBrowser1->NPopPageZoom->title() + QLatin1Char('|') +
               form().LabelScale->text();
    };
    // Five presses from 100% stop at step -4: the fifth press does nothing.
    for (int i = 0; i < 5; ++i)
        pressCtrlShortcut(&form(), Qt::Key_Minus);
    QCOMPARE(tab->ZoomStep, -4);
    QCOMPARE(texts(), QStringLiteral("页面缩放(10%)|10%"));
    // At the 10% step the test expects IE body zoom 0.6 and Chromium factor 1.2^-2, about 0.694.
    const double lowest = kernel == KernelIe ? 0.6 : std::pow(1.2, -2.0);
    QVERIFY2(std::abs(engineZoom() - lowest) < 1e-6, qPrintable(QString::number(engineZoom())));

    // The chain: -4, then Ctrl+= to -3 (25%), wheel up to -2, wheel down to -3, four Ctrl+= to +1,
    // shown as 125%.
    pressCtrlShortcut(&form(), Qt::Key_Equal);
    QCOMPARE(texts(), QStringLiteral("页面缩放(25%)|25%"));
    ctrlWheel(&form(), 120);
    QCOMPARE(tab->ZoomStep, -2);
    ctrlWheel(&form(), -120);
    QCOMPARE(tab->ZoomStep, -3);
    pressCtrlShortcut(&form(), Qt::Key_Equal);
    pressCtrlShortcut(&form(), Qt::Key_Equal);
    pressCtrlShortcut(&form(), Qt::Key_Equal);
    pressCtrlShortcut(&form(), Qt::Key_Equal);
    QCOMPARE(texts(), QStringLiteral("页面缩放(125%)|125%"));
    QVERIFY(engineZoom() > 1.0);

    // Ctrl+0 goes back to 100%, where the menu item's title drops its percentage.
    pressCtrlShortcut(&form(), Qt::Key_0);
    QCOMPARE(texts(), QStringLiteral("页面缩放|100%"));
    QVERIFY(std::abs(engineZoom() - 1.0) < 1e-6);
}

void TestPageCommands::findInChromium()
{
    TBrowserTab *tab = show(QStringLiteral("find.html"), KernelChromium);
    FindRecorder recorder(&form());
    QSignalSpy results(webView(tab->Browser)->page(), &QWebEnginePage::findTextFinished);
    // Chromium reports a search in steps; the last report carries the whole count.
    const auto activeMatch = [&results](int expectedCount) {
        // Up to 50 waits of 100 ms; reports are taken in order until one has the expected count
        // and an active match, else -1.
        for (int wait = 0; wait < 50; ++wait) {
            while (!results.isEmpty()) {
                const auto result = results.takeFirst().at(0).value<QWebEngineFindTextResult>();
                if (result.numberOfMatches() == expectedCount && result.activeMatch() > 0)
                    return result.activeMatch();
            }
            results.wait(100);
        }
        return -1;
    };
    // F3 before any search sends the empty text.
    sendKey(&form(), QEvent::KeyRelease, Qt::Key_F3);
    // The F3 release reaches the form as one WM_FIND even though no search has been typed yet.
    QTRY_COMPARE(recorder.requests.size(), 1);
    QVERIFY(recorder.requests.at(0).Text.isEmpty() && recorder.requests.at(0).Forward);

    pressCtrlShortcut(&form(), Qt::Key_F);
    TFormFindWebPage *dialog = findWindow();
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    // The padded text is trimmed in the field when Next is clicked, and the search uses "apple".
    dialog->bsSkinEditText->setText(QStringLiteral("  apple "));
    dialog->bsSkinButtonNext->click();
    QCOMPARE(dialog->bsSkinEditText->text(), QStringLiteral("apple"));
    // Without match case "apple one Apple two apple" has three matches.
    QCOMPARE(activeMatch(3), 1);
    dialog->bsSkinButtonNext->click();
    QCOMPARE(activeMatch(3), 2);
    dialog->bsSkinButtonPrevious->click();
    QCOMPARE(activeMatch(3), 1);
    dialog->bsSkinCheckRadioBoxMatchCase->setChecked(true);
    dialog->bsSkinButtonNext->click();
    // With match case two remain; the active one may be either, depending on where the search
    // resumes.
    const int first = activeMatch(2);
    QVERIFY2(first == 1 || first == 2, qPrintable(QString::number(first)));

    // F3 and Shift+F3 repeat the last search, forward and backward.
    sendKey(&form(), QEvent::KeyRelease, Qt::Key_F3);
    // With two matches, the next forward match is the other one: 1 gives 2, 2 gives 1, hence 3 -
    // first.
    QCOMPARE(activeMatch(2), 3 - first);
    sendKey(&form(), QEvent::KeyRelease, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(activeMatch(2), first);
    // LastFindRequest keeps the last search's direction, so after Shift+F3 Forward is false.
    QCOMPARE(form().LastFindRequest.Text, QStringLiteral("apple"));
    QVERIFY(form().LastFindRequest.MatchCase && !form().LastFindRequest.Forward);

    // Ctrl+F again shows the same window; Esc closes it and the search ends.
    pressCtrlShortcut(&form(), Qt::Key_F);
    QCOMPARE(findWindow(), dialog);
    // Escape in the text box closes and destroys the window, and the page's selection is cleared.
    QTest::keyClick(dialog->bsSkinEditText, Qt::Key_Escape);
    QTRY_VERIFY(!findWindow());
    QTRY_VERIFY(runJs(tab->Browser, QStringLiteral("window.getSelection().toString()")).toString().isEmpty());

    // Reopened, it offers the last search.
    form().NFindClick();
    QTRY_VERIFY(findWindow());
    QCOMPARE(findWindow()->bsSkinEditText->text(), QStringLiteral("apple"));
    QVERIFY(findWindow()->bsSkinCheckRadioBoxMatchCase->isChecked());
    findWindow()->close();
    QTRY_VERIFY(!findWindow());
}

void TestPageCommands::findInIe()
{
    TBrowserTab *tab = show(QStringLiteral("find.html"), KernelIe);
    QVERIFY(tab && tab->WebBrowser);
    form().NFindClick();
    TFormFindWebPage *dialog = findWindow();
    QVERIFY(dialog);
    dialog->bsSkinEditText->setText(QStringLiteral("apple"));
    dialog->bsSkinCheckRadioBoxMatchCase->setChecked(true);
    const auto selectionStart = [tab] {
        return runJs(tab->WebBrowser,
                     QStringLiteral("(function(){var s=window.getSelection();"
                                    "return s.rangeCount?s.getRangeAt(0).startOffset:-1;})()"))
            .toInt();
    };
    // The first Next with match case selects the "apple" at offset 0.
    dialog->bsSkinButtonNext->click();
    const auto selected = [tab] {
        return runJs(tab->WebBrowser, QStringLiteral("window.getSelection().toString()")).toString();
    };
    QTRY_COMPARE(selected(), QStringLiteral("apple"));
    QCOMPARE(selectionStart(), 0);
    dialog->bsSkinButtonNext->click();
    // The next one skips "Apple" at offset 10 and lands at 20: "apple one Apple two " is 20
    // characters long.
    QTRY_COMPARE(selectionStart(), 20);
    dialog->bsSkinButtonPrevious->click();
    QTRY_COMPARE(selectionStart(), 0);
    dialog->close();
    // Closing the window clears the page's selection.
    QTRY_VERIFY(selected().isEmpty());
}

void TestPageCommands::findTellsWhatItFound_data()
{
    addKernelRows();
}

// Absent text says "找不到"; found text the number of matches where the engine counts them.
void TestPageCommands::findTellsWhatItFound()
{
    QFETCH(int, kernel);
    QVERIFY(show(QStringLiteral("find.html"), kernel));
    form().NFindClick();
    TFormFindWebPage *dialog = findWindow();
    QVERIFY(dialog);
    // Match case is off so that all three matches of "apple" count.
    dialog->bsSkinCheckRadioBoxMatchCase->setChecked(false);
    dialog->bsSkinEditText->setText(QStringLiteral("pear"));
    dialog->bsSkinButtonNext->click();
    QTRY_COMPARE(dialog->LabelMatches->text(), QStringLiteral("找不到"));
    dialog->bsSkinEditText->setText(QStringLiteral("apple"));
    dialog->bsSkinButtonNext->click();
    // Only Chromium gives a count; on IE the label stays empty.
    QTRY_COMPARE(dialog->LabelMatches->text(),
                 kernel == KernelChromium ? QStringLiteral("共 3 个匹配") : QString());
    dialog->close();
    QTRY_VERIFY(!findWindow());
}

// A saved page opened again shows the text the page showed: in its own encoding when that holds
// every character, else in UTF-8 with a declaration that says so.
void TestPageCommands::savedPageReadsTheSame_data()
{
    QTest::addColumn<int>("kernel");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("encodingWritten");
    QTest::newRow("UTF-8, Chromium") << int(KernelChromium) << "utf8.html" << QByteArray("UTF-8");
    QTest::newRow("code page, Chromium") << int(KernelChromium) << "gbk.html" << QByteArray("GBK");
    QTest::newRow("outside the code page, Chromium")
        << int(KernelChromium) << "outside.html" << QByteArray("UTF-8");
    QTest::newRow("code page, IE") << int(KernelIe) << "gbk.html" << QByteArray("GBK");
    QTest::newRow("outside the code page, IE") << int(KernelIe) << "outside.html" << QByteArray("UTF-8");
}

void TestPageCommands::savedPageReadsTheSame()
{
    QFETCH(int, kernel);
    QFETCH(QString, page);
    QFETCH(QByteArray, encodingWritten);
    TBrowserTab *tab = show(page, kernel);
    QVERIFY(tab);
    const QString bodyText = QStringLiteral("document.body.innerText");
    const auto pageText = [tab, &bodyText] {
        return tab->Kernel == KernelIe ? runJs(tab->WebBrowser, bodyText).toString()
                                       : runJs(tab->Browser, bodyText).toString();
    };
    const QString shown = pageText();
    QVERIFY(!shown.isEmpty());

    QString source;
    QString encoding;
    bool arrived = false;
    // The source arrives through a callback; arrived marks that both values are set.
    RequestPageSource(*tab, [&](const QString &s, const QString &e) {
        source = s;
        encoding = e;
        arrived = true;
    });
    QTRY_VERIFY(arrived);
    // The saved file is named after the page, in the fixture's own folder.
    const QString file = m_fixture->env.root() + page;
    QVERIFY(WritePageSource(file, source, encoding));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QTextCodec *written = QTextCodec::codecForName(encodingWritten);
    // codecForHtml with a null default returns null when no declaration is found, so this also
    // checks the saved file declares its encoding.
    QVERIFY(QTextCodec::codecForHtml(bytes, nullptr) == written);
    // Decoding and encoding again must give the same bytes.
    QCOMPARE(bytes, written->fromUnicode(written->toUnicode(bytes))); // no character was lost to "?"

    // Read back as a browser reads a file: by the declaration it carries.
    const QString reread = QTextCodec::codecForHtml(bytes)->toUnicode(bytes);
    QVERIFY2(reread.contains(shown.trimmed()), qPrintable(shown));
}

void TestPageCommands::saveImageFromServer()
{
    QString target = m_fixture->env.root() + QStringLiteral("saved_pic.png");
    QStringList boxes;
    // File dialogs get the target path and are accepted; message box texts are collected and
    // accepted.
    ModalWatch watch(20, [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // As a user types a whole path into the name box.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(target);
            // Accepted through the meta-object, as a click on the dialog's button would.
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->accept();
        }
    });
    form().SaveImageFromUrl(m_server->url(QStringLiteral("pic.png")));
    QFile original(m_site.filePath(QStringLiteral("pic.png")));
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray expected = original.readAll();
    // Waits until the file reaches the original's size; on a timeout the message lists any boxes
    // shown.
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(target).size() == expected.size(); }, 10000),
             qPrintable(boxes.join(QLatin1Char(','))));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), expected);
    QVERIFY(boxes.isEmpty());

    // The watch captures target by reference, so the next dialog is given this new name.
    target = m_fixture->env.root() + QStringLiteral("missing.png");
    form().SaveImageFromUrl(m_server->url(QStringLiteral("missing.png")));
    // A missing image on the server must end in a single failure box.
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{QStringLiteral("保存失败！")}, 10000);
    // No file may be left behind for a failed save.
    QVERIFY(!QFile::exists(target));
}

// The compatibility page is pictured whole, the Chromium page as far as it is shown.
void TestPageCommands::pagePictures()
{
    TBrowserTab *ie = show(QStringLiteral("tall.html"), KernelIe);
    const QString iePicture = m_fixture->env.root() + QStringLiteral("ie.jpg");
    const QSize viewSize = ie->WebBrowser->size();
    QVERIFY(SnapshotWebBrowser(*ie->WebBrowser, iePicture));
    // The whole page is pictured: 3000 pixels tall, since the body has no margin.
    QCOMPARE(QImage(iePicture).height(), 3000);
    // After the whole-page picture the view must again report its own size to the page.
    QCOMPARE(QSize(runJs(ie->WebBrowser, QStringLiteral("window.innerWidth")).toInt(),
                   runJs(ie->WebBrowser, QStringLiteral("window.innerHeight")).toInt()),
             viewSize);

    TBrowserTab *chromium = show(QStringLiteral("tall.html"), KernelChromium);
    const QString chromiumPicture = m_fixture->env.root() + QStringLiteral("chromium.jpg");
    QVERIFY(SnapshotWindow(*chromium->Browser, chromiumPicture));
    // The Chromium picture is exactly the view's size.
    QCOMPARE(QImage(chromiumPicture).size(), chromium->Browser->size());
}

void TestPageCommands::printing_data()
{
    addKernelRows();
}

// The page goes to the printer, text fields and all: here a PDF file.
void TestPageCommands::printing()
{
    QFETCH(int, kernel);
    TBrowserTab *tab = show(QStringLiteral("tall.html"), kernel);
    // The kernel's number goes in the file name so the two rows write different files.
    const QString pdf = m_fixture->env.root() + QStringLiteral("printed%1.pdf").arg(kernel);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    bool done = false;
    // PrintPage finishes through the callback; up to 30 seconds are allowed.
    PrintPage(*tab, printer, [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The page, 3000 pixels tall, fills more than one sheet.
    QVERIFY2(bytes.count("/Type /Page\n") > 1, qPrintable(QString::number(bytes.count("/Type /Page\n"))));
}

void TestPageCommands::devTools()
{
    TBrowserTab *tab = show(QStringLiteral("find.html"), KernelChromium);
    // The engine area's height before any tools are open.
    const int fullHeight = tab->Sheet->EngineArea().height();
    // Two rounds check that F12 opens and closes the tools repeatedly.
    for (int round = 0; round < 2; ++round) {
        sendKey(&form(), QEvent::KeyRelease, Qt::Key_F12);
        QVERIFY(tab->DevToolsOpen && tab->DevTools && tab->DevToolsSplitter);
        QVERIFY(webView(tab->Browser)->page()->devToolsPage());
        QCOMPARE(tab->DevToolsSplitter->height(), 4);
        QCOMPARE(tab->DevTools->height(), TDevToolsSplitter::DefaultToolsHeight);
        // The browser loses the bar's 4 pixels plus the tools' height; the two checks before this
        // hold together only if the default height is 240.
        QCOMPARE(tab->Browser->height(), fullHeight - 244);
        sendKey(&form(), QEvent::KeyRelease, Qt::Key_F12);
        QVERIFY(!tab->DevToolsOpen && !tab->DevTools && !tab->DevToolsSplitter);
        QVERIFY(!webView(tab->Browser)->page()->devToolsPage());
        QCOMPARE(tab->Browser->height(), fullHeight);
    }

    // Dragging the bar up gives the tools more room, and a resize keeps it.
    form().NDevelopToolClick();
    QWidget *bar = tab->DevToolsSplitter;
    // Dragging from y 2 to y -58 moves the bar 60 pixels up, growing the tools from 240 to 300.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, -58), QPointF(bar->mapToGlobal(QPoint(5, -58))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, -58));
    QCOMPARE(tab->DevTools->height(), 300);
    // A relayout must keep the dragged height: 300 plus the 4-pixel bar leaves fullHeight - 304.
    form().RelayoutEngine(tab);
    QCOMPARE(tab->Browser->height(), fullHeight - 304);

    // A switch to the compatibility engine closes them; there F12 does nothing.
    form().SwitchKernel(tab);
    QVERIFY(!tab->DevToolsOpen && !tab->DevTools && !tab->DevToolsSplitter);
    sendKey(&form(), QEvent::KeyRelease, Qt::Key_F12);
    QVERIFY(!tab->DevToolsOpen);
}

LUMETTA_ENGINE_TEST_MAIN(TestPageCommands)
#include "test_page_commands.moc"
