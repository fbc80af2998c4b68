// Downloads in the running main window: a page's download in either engine reaches the
// new-task dialog, becomes a stored task and a byte-identical file; a stored address is
// refused; the download window opens from the status bar and the menu, once.
#include "browser/downloads/download_queue.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/form_download_save.h"
#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "browser/shell/browser_menu.h"
#include "browser/store/config.h"
#include "common/messages.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_helpers.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_site.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>

namespace
{

// Answers the new-task dialog (saving into folder) and message boxes, keeping what they showed.
class DownloadDialogs
{
public:
    // The folder is typed verbatim into the new-task dialog's path field, trailing slash included,
    // so the test decides where the downloaded file lands.
    explicit DownloadDialogs(const QString &folder) : m_folder(folder) {}

    // The new-task dialog is answered only once it shows a size.
    bool waitForSize = false;

    // These hold what the last answered new-task dialog showed. They stay empty until one is
    // answered, so an empty caption means no dialog got through.
    QString caption;
    QString address;
    QString fileName;
    QString size;
    // Texts of every message box answered, in the order they were answered.
    QStringList messages;

private:
    // A message box is logged and closed with its first button. A new-task dialog is read, pointed
    // at the folder and sent on with its Download button. Any other modal is left alone. With
    // waitForSize set and the size label still empty, returning without a click leaves the dialog
    // open for a later call.
    void Answer(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages.append(box->text());
            // Whichever button comes first is clicked, so the answer does not depend on the box's
            // buttons or their roles.
            box->buttons().constFirst()->click();
        } else if (auto *dialog = qobject_cast<TFormDownloadSave *>(modal)) {
            if (waitForSize && dialog->LabelSize->text().isEmpty())
                return;
            caption = dialog->windowTitle();
            address = dialog->bsSkinEditUrl->text();
            fileName = dialog->bsSkinEditFileName->text();
            size = dialog->LabelSize->text();
            // The path is set only after the fields are read, so address and fileName record what
            // the dialog proposed, not the folder the test chose.
            dialog->bsSkinEditPath->setText(m_folder);
            dialog->bsSkinButtonDownload->click();
        }
    }

    QString m_folder;
    // Declared after m_folder, so members are built in that order and the lambda can only run once
    // the folder it types is set.
    ModalWatch m_watch{20, [this](QWidget *modal) { Answer(modal); }};
};

// Counts the download-finished messages that reach the main window.
class FinishCounter : public QObject
{
public:
    // Every event sent to form passes eventFilter first; Qt removes the filter when the counter is
    // destroyed.
    explicit FinishCounter(QObject *form) { form->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (int(event->type()) == WM_DOWNLOAD_END)
            ++count;
        // Returning false lets the main window handle the message as usual; the counter only
        // counts.
        return false;
    }
};

} // namespace

// Each test gets a fresh main window from init, while the page, the 10 MB file and the local HTTP
// server that serves them are made once in initTestCase.
class TestDownloadWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageDownloadBecomesStoredTaskAndFile_data();
    void pageDownloadBecomesStoredTaskAndFile();
    void storedAddressIsRefused_data();
    void storedAddressIsRefused();
    void downloadWindowOpensOnce_data();
    void downloadWindowOpensOnce();

private:
    TFormMain &form() const { return *m_fixture->form; }
    void clickDownloadLink(int kernel);
    QString fileUrl() const { return m_server->url(QStringLiteral("file.bin")); }

    TestSite m_site;
    QByteArray m_file;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainWindowFixture> m_fixture;
};

// The page has one link with id get pointing at file.bin; clickDownloadLink clicks it by that id.
void TestDownloadWiring::initTestCase()
{
    QVERIFY(m_site.write(QStringLiteral("page.html"),
                         "<html><head><title>Files</title></head><body>"
                         "<a id='get' href='file.bin'>get the file</a></body></html>"));
    // Served as application/octet-stream: neither engine shows it, both hand it on as a download.
    m_file.resize(10 * 1024 * 1024);
    // fillRange writes quint32 words, so the count is a quarter of the bytes: 10 485 760 / 4 = 2
    // 621 440 words, covering every byte. Random content lets the byte comparison at the end catch
    // truncation or reordering.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(m_file.data()), m_file.size() / 4);
    QVERIFY(m_site.write(QStringLiteral("file.bin"), m_file));
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

void TestDownloadWiring::init()
{
    // The pairs are numbered settings. In test_form_main, setting 13 at "0" is the row where no
    // default-browser question comes, and setting 3 carries the home page, here empty.
    m_fixture = std::make_unique<MainWindowFixture>(QList<QPair<int, QString>>{
        {13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("1")}, {9, QStringLiteral("1")}});
    QVERIFY(m_fixture->start());
}

void TestDownloadWiring::cleanup()
{
    // Guarded because the fixture's form is a pointer that may be empty; the window is closed
    // before the fixture that owns it is destroyed.
    if (m_fixture->form)
        m_fixture->form->close();
    m_fixture.reset();
}

// Opens the page with the link in a tab of the kernel and clicks the link from the page.
void TestDownloadWiring::clickDownloadLink(int kernel)
{
    if (kernel == KernelIe)
        m_fixture->listForIe(m_server->url());
    form().OpenInNewTab(m_server->url(QStringLiteral("page.html")), kernel);
    // The tab just opened is looked up by TabIdCounter. The wait needs both Loaded and the title
    // Files, so the link exists before the script clicks it.
    TBrowserTab *tab = form().FindTab(form().TabIdCounter);
    QVERIFY(QTest::qWaitFor([&] { return tab->Loaded && form().VisibleEngine(tab)->PageTitle() == "Files"; },
                            15000));
    // Each kernel runs the same click through its own script call: RunScript for IE, the page's
    // runJavaScript for Chromium.
    const QString click = QStringLiteral("document.getElementById('get').click()");
    if (kernel == KernelIe)
        tab->WebBrowser->RunScript(click);
    else
        webView(tab->Browser)->page()->runJavaScript(click);
}

void TestDownloadWiring::pageDownloadBecomesStoredTaskAndFile_data()
{
    addKernelRows();
}

void TestDownloadWiring::pageDownloadBecomesStoredTaskAndFile()
{
    QFETCH(int, kernel);
    QTemporaryDir target;
    const QString folder = target.path() + QLatin1Char('/');
    // Installed before the link is clicked, so the finish message of this download is counted.
    FinishCounter finished(&form());
    // The download window is opened first, so the check that it lists the new task exercises the
    // update of a window that is already open.
    form().bsSkinSpeedButtonDownload->click();
    TFormDownload *window = TFormDownload::Current();
    QVERIFY(window);

    // What the status bar's download button says whenever the number of running tasks changes.
    QStringList buttonTexts;
    // The queue's handler is kept and called first, so the button has already changed when its
    // text is recorded; replacing the handler outright would leave the text unchanged.
    const auto showCount = form().DownloadQueue->OnActiveCountChanged;
    form().DownloadQueue->OnActiveCountChanged = [&](int count) {
        showCount(count);
        buttonTexts.append(form().bsSkinSpeedButtonDownload->text());
    };
    DownloadDialogs dialogs(folder);
    // The dialog's fields are read only after the size label is filled; 10 MB is expected to show
    // as 10.0M.
    dialogs.waitForSize = true;
    clickDownloadLink(kernel);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.caption, QStringLiteral("新建下载任务"), 15000);
    QCOMPARE(dialogs.address, fileUrl());
    QCOMPARE(dialogs.fileName, QStringLiteral("file.bin"));
    QCOMPARE(dialogs.size, QStringLiteral("10.0M"));

    const QString path = folder + QStringLiteral("file.bin");
    QVERIFY(form().DownloadQueue->TaskExists(fileUrl()));
    QCOMPARE(form().DownloadQueue->GetTask(fileUrl()).FileName(), path);
    // The chosen folder becomes the remembered download folder, trailing slash included.
    QCOMPARE(form().Config().LastDownloadFolder, folder);
    // The open download window lists the new task.
    QCOMPARE(window->Tasks().size(), size_t(1));
    QCOMPARE(window->Tasks().front().Url(), fileUrl());

    // 20 seconds allows for the 10 MB transfer, and exactly one finish message must arrive.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count, 1, 20000);
    QCOMPARE(int(form().DownloadQueue->GetTask(fileUrl()).finished), int(TDownloadInfo::Finished));
    // The page with the link stays: the engine showed no page of its own for the file it handed on.
    QCOMPARE(form().VisibleEngine(form().CurrentTab())->PageTitle(), QStringLiteral("Files"));
    // The button reads 下载（1） while the task runs and plain 下载 after it ends, so exactly two
    // entries mean the count changed exactly twice.
    QCOMPARE(buttonTexts, (QStringList{QStringLiteral("下载（1）"), QStringLiteral("下载")}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == m_file);
    // No message box came up at any point of the download.
    QVERIFY(dialogs.messages.isEmpty());
}

void TestDownloadWiring::storedAddressIsRefused_data()
{
    pageDownloadBecomesStoredTaskAndFile_data();
}

void TestDownloadWiring::storedAddressIsRefused()
{
    QFETCH(int, kernel);
    // A finished record for the same address is enough for a refusal. Its file, earlier.bin, is
    // never written.
    TDownloadInfo stored{};
    stored.SetUrl(fileUrl());
    stored.SetFileName(m_site.filePath(QStringLiteral("earlier.bin")));
    stored.finished = TDownloadInfo::Finished;
    form().DownloadQueue->AddRecord(stored);

    QTemporaryDir target;
    DownloadDialogs dialogs(target.path() + QLatin1Char('/'));
    clickDownloadLink(kernel);
    // The refusal comes as a message box and no new-task dialog follows, so the caption stays
    // empty and the queue still holds only the stored record.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages, QStringList{QStringLiteral("文件已经在下载任务中！")}, 15000);
    QVERIFY(dialogs.caption.isEmpty());
    QCOMPARE(form().DownloadQueue->GetTasks().size(), size_t(1));

    // Without the stored task the same link asks for the new task's place.
    form().DownloadQueue->DeleteTask(fileUrl());
    clickDownloadLink(kernel);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.caption, QStringLiteral("新建下载任务"), 15000);
    // Still a single message: the second click raised no refusal of its own.
    QCOMPARE(dialogs.messages.size(), 1);
}

void TestDownloadWiring::downloadWindowOpensOnce_data()
{
    QTest::addColumn<bool>("firstViaMenu");
    QTest::newRow("status-bar button, then menu") << false;
    QTest::newRow("menu, then status-bar button") << true;
}

void TestDownloadWiring::downloadWindowOpensOnce()
{
    QFETCH(bool, firstViaMenu);
    // Plain 下载 with no count: no task runs at this point.
    QCOMPARE(form().bsSkinSpeedButtonDownload->text(), QStringLiteral("下载"));
    QAction *menuItem = form().bsSkinPopupMenuBrowser1->NPopDownManage;
    QToolButton *button = form().bsSkinSpeedButtonDownload;
    if (firstViaMenu)
        menuItem->trigger();
    else
        QTest::mouseClick(button, Qt::LeftButton);
    // Whichever way the window was opened, Current returns the window checked below.
    TFormDownload *window = TFormDownload::Current();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("下载"));

    if (firstViaMenu)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        menuItem->trigger();
    // The second request brings back the same window, and the form has exactly one TFormDownload
    // child.
    QCOMPARE(TFormDownload::Current(), window);
    QCOMPARE(form().findChildren<TFormDownload *>().size(), 1);
}

LUMETTA_ENGINE_TEST_MAIN(TestDownloadWiring)
#include "test_download_wiring.moc"
