// The new-download dialog flow and the download window, on a real data file and a real server.
#include "browser/downloads/download.h"
#include "browser/downloads/download_queue.h"
#include "browser/downloads/form_download.h"
#include "browser/downloads/form_download_delete_confirm.h"
#include "browser/downloads/form_download_save.h"
#include "browser/downloads/new_download_task.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "common/global.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

// Runs action on the next modal window other than `outer` once it is up.
void WhenModal(std::function<void(QWidget *)> action, QWidget *outer = nullptr)
{
    // The timer is parented to qApp so it outlives this call. The code that raises the modal
    // usually blocks in its own event loop, so the action must be armed before that call and then
    // runs from this timer inside that loop, polling every 20 ms.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, outer] {
        QWidget *modal = QApplication::activeModalWidget();
        // Skipping `outer` lets a WhenModal armed from inside a dialog's handler wait for the
        // message box raised over that dialog. Otherwise it would fire at once on the dialog,
        // which is still the active modal when the handler runs.
        if (!modal || modal == outer)
            return;
        // Stopping before the action matters because the action may open another modal and block.
        // Without the stop the same timer would tick again inside that loop and run the action
        // twice. deleteLater frees the timer once control returns to an event loop.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Builds the request the way the browser hands it to NewDownloadTask. A size of -1 is used below
// for a size the engine does not know.
TDownloadInfo Request(const QString &url, const QString &name, qint64 size)
{
    TDownloadInfo request{};
    request.SetUrl(url);
    request.SetFileName(name);
    request.total_size = size;
    return request;
}

} // namespace

// Each test gets a fresh data file, config, queue and window from init(). The served folder and
// the HTTP server are built once in initTestCase() and shared by the whole run.
class TestDownloadWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proposedFolder_data();
    void proposedFolder();
    void newTaskRemembersFolder();
    void emptyFieldIsRefused_data();
    void emptyFieldIsRefused();
    void storedAddressIsRefused();
    void deleteFirstOfThreeKeepsRowMap();
    void handCursorOverAreas_data();
    void handCursorOverAreas();
    void popupFollowsRowState();
    void startPauseArea();
    void deleteConfirmation_data();
    void deleteConfirmation();
    void existingFileIsNotOverwritten();
    void unknownSizeIsFilledFromTransfer();
    void failedRowShowsReasonAndStartsAgain();
    void sizeUnknownToTheEngineIsAsked();
    void retryingRowShowsAttemptAndReason();
    void longNameIsFitted();

private:
    // Subfolders are created under the environment root with a trailing '/', so they compare equal
    // to the folder strings the config and dialog keep.
    QString Folder(const QString &name) const;
    void AddTask(const QString &url, const QString &file, quint8 state);
    QPoint RowPoint(int row, int x) const;

    TestEnv m_env;
    // Holds the files the local server serves; setup.exe is written here and missing.exe is copied
    // in by one test.
    QTemporaryDir m_served;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TDb> m_db;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TStoreWriter> m_writer;
    std::unique_ptr<TDownloadQueue> m_queue;
    std::unique_ptr<TFormDownload> m_window;
};

QString TestDownloadWindows::Folder(const QString &name) const
{
    const QString folder = m_env.root() + name + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

// Every record claims 1000 bytes in total. Finished records sit at 1000, and others at 300 so they
// show partial progress; deleteFirstOfThreeKeepsRowMap relies on that 300.
void TestDownloadWindows::AddTask(const QString &url, const QString &file, quint8 state)
{
    TDownloadInfo info{};
    info.SetUrl(url);
    info.SetFileName(file);
    info.total_size = 1000;
    info.position = state == TDownloadInfo::Finished ? 1000 : 300;
    info.finished = state;
    m_queue->AddRecord(info);
}

// The y is the centre of the row's first cell in viewport coordinates. The x is taken as given,
// because the clickable areas are laid out across the row rather than tied to a column.
QPoint TestDownloadWindows::RowPoint(int row, int x) const
{
    const QRect cell = m_window->StringGrid1->visualRect(m_window->StringGrid1->model()->index(row, 0));
    return QPoint(x, cell.center().y());
}

// The served file is 4096 bytes of 'z'; the 4096 size checks and the "4.0K" label below depend on
// that length. The global DownloadFolder is pointed at a real "default" folder, which
// proposedFolder expects as the fallback.
void TestDownloadWindows::initTestCase()
{
    QVERIFY(m_env.isValid() && m_served.isValid());
    QFile file(m_served.filePath(QStringLiteral("setup.exe")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'z'));
    file.close();
    m_server = std::make_unique<LocalHttpServer>(m_served.path());
    QVERIFY(m_server->isRunning());
    DownloadFolder = Folder(QStringLiteral("default"));
}

// A fresh data file per test means no stored tasks and no remembered last folder. Settings are
// loaded before the window is built from the config.
void TestDownloadWindows::init()
{
    m_db = std::make_unique<TDb>();
    QVERIFY(m_db->Open(m_env.freshDataFile()));
    m_config = std::make_unique<TConfig>(*m_db);
    m_config->LoadSettings();
    m_writer = std::make_unique<TStoreWriter>();
    m_queue = std::make_unique<TDownloadQueue>(*m_db, *m_writer, nullptr);
    m_window = std::make_unique<TFormDownload>(*m_queue, TSafetyLookup(), *m_config);
}

void TestDownloadWindows::cleanup()
{
    // Teardown runs in dependency order. The window refers to the queue and config, and the queue
    // refers to the database and writer, so each object goes before the ones it was built on.
    m_window.reset();
    m_queue.reset();
    m_writer.reset();
    m_config.reset();
    m_db.reset();
}

// Mode 0 proposes the last-used folder and mode 1 the set folder. In either mode an empty or
// missing folder falls back to the global DownloadFolder.
void TestDownloadWindows::proposedFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("setFolder");
    QTest::addColumn<QString>("lastFolder");
    QTest::addColumn<QString>("expected");

    const QString set = Folder(QStringLiteral("set"));
    const QString last = Folder(QStringLiteral("last"));
    // `gone` is built by hand rather than through Folder(), so it never exists on disk and
    // exercises the fallback.
    const QString gone = m_env.root() + QStringLiteral("gone/");
    QTest::newRow("last folder") << 0 << set << last << last;
    QTest::newRow("last folder missing") << 0 << set << gone << DownloadFolder;
    QTest::newRow("no last folder") << 0 << set << QString() << DownloadFolder;
    QTest::newRow("set folder") << 1 << set << last << set;
    QTest::newRow("set folder missing") << 1 << gone << last << DownloadFolder;
    QTest::newRow("no set folder") << 1 << QString() << last << DownloadFolder;
}

void TestDownloadWindows::proposedFolder()
{
    QFETCH(int, mode);
    QFETCH(QString, setFolder);
    QFETCH(QString, lastFolder);
    QFETCH(QString, expected);
    m_config->DownloadFolderMode = quint8(mode);
    m_config->DownloadSaveFolder = setFolder;
    m_config->LastDownloadFolder = lastFolder;
    QCOMPARE(ProposedDownloadFolder(*m_config), expected);
}

void TestDownloadWindows::newTaskRemembersFolder()
{
    m_config->DownloadFolderMode = 0;
    const QString chosen = Folder(QStringLiteral("chosen"));
    const QString url = m_server->url(QStringLiteral("setup.exe"));
    m_window->show();

    QString shownUrl, shownName, shownSize, shownFolder;
    // The handler records what the dialog proposed before changing anything, then accepts with a
    // folder of the test's choosing.
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormDownloadSave *>(modal);
        QVERIFY(dialog);
        shownUrl = dialog->bsSkinEditUrl->text();
        shownName = dialog->bsSkinEditFileName->text();
        shownSize = dialog->LabelSize->text();
        shownFolder = dialog->bsSkinEditPath->text();
        dialog->bsSkinEditPath->setText(chosen.chopped(1)); // typed without the final separator
        dialog->bsSkinButtonDownload->click();
    });
    // NewDownloadTask returns only after the dialog closes, and the handler has already run inside
    // its loop, so the shown* strings are filled by the time the comparisons run.
    QVERIFY(NewDownloadTask(Request(url, QStringLiteral("setup.exe"), 4096), *m_config, *m_queue,
                            m_window.get()));
    QCOMPARE(shownUrl, url);
    QCOMPARE(shownName, QStringLiteral("setup.exe"));
    // 4096 bytes are shown as "4.0K".
    QCOMPARE(shownSize, QStringLiteral("4.0K"));
    // Mode 0 with no last folder in the fresh data file falls back to the default download folder.
    QCOMPARE(shownFolder, DownloadFolder);

    // The folder was typed without its final '/' but is remembered with one, so the dialog's input
    // is normalised before it is stored.
    QCOMPARE(m_config->LastDownloadFolder, chosen);
    // The chosen folder is also written into the stored settings, not only into the in-memory
    // config.
    QCOMPARE(m_config->ReadSetting(12), chosen);
    const TDownloadInfo stored = m_queue->GetTask(url);
    QCOMPARE(stored.FileName(), chosen + QStringLiteral("setup.exe"));
    QCOMPARE(int(m_window->Tasks().size()), 1);
    // Accepting the dialog starts the transfer at once, so the window's row is already Downloading
    // when NewDownloadTask returns.
    QCOMPARE(m_window->Tasks().front().finished, TDownloadInfo::Downloading);
    QCOMPARE(m_window->StringGrid1->rowCount(), 1);
    QCOMPARE(m_window->StringGrid1->item(0, 0)->text(), QStringLiteral("setup.exe"));
    // Waits up to 5 s for the real transfer from the local server to write all 4096 bytes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(chosen + QStringLiteral("setup.exe")).size() == 4096, 5000);

    // The next request of the run proposes the folder chosen for the first; cancelling stores nothing.
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormDownloadSave *>(modal);
        QVERIFY(dialog);
        shownFolder = dialog->bsSkinEditPath->text();
        dialog->bsSkinButtonCancel->click();
    });
    // A different URL is used so the request is not refused as one already in the queue, which
    // would raise a message box instead of the dialog.
    const QString other = m_server->url(QStringLiteral("setup.exe?second"));
    // Cancelling makes NewDownloadTask return false and adds no task.
    QVERIFY(
        !NewDownloadTask(Request(other, QStringLiteral("b.exe"), 10), *m_config, *m_queue, m_window.get()));
    QCOMPARE(shownFolder, chosen);
    QVERIFY(!m_queue->TaskExists(other));
    QCOMPARE(int(m_window->Tasks().size()), 1);
}

void TestDownloadWindows::emptyFieldIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // Each row's third column is the exact warning text the dialog must show for that bad input.
    QTest::newRow("blank name") << "   " << Folder(QStringLiteral("x")) << "请输入文件名！";
    QTest::newRow("blank folder") << "a.zip"
                                  << "  "
                                  << "请选择下载地址！";
    // /proc/ is an existing folder that a test process is expected to be unable to write to,
    // unlike the missing folder in the next row.
    QTest::newRow("folder that cannot be written") << "a.zip"
                                                   << "/proc/"
                                                   << "无法写入该文件夹，请选择其他下载地址！";
    QTest::newRow("missing folder") << "a.zip" << m_env.root() + QStringLiteral("missing/")
                                    << "无法写入该文件夹，请选择其他下载地址！";
}

void TestDownloadWindows::emptyFieldIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, message);

    QString shownMessage;
    bool stayedOpen = false;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormDownloadSave *>(modal);
        QVERIFY(dialog);
        dialog->bsSkinEditFileName->setText(name);
        dialog->bsSkinEditPath->setText(folder);
        // The inner wait is armed before the click, because the click raises the message box
        // modally and blocks until it is answered. Passing `dialog` as outer makes it wait for the
        // box rather than the dialog.
        WhenModal(
            [&, dialog](QWidget *box) {
                shownMessage = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->accept();
                // The check runs 50 ms after the box closes, so it sees whether the refusal left
                // the dialog open. Rejecting it then lets NewDownloadTask return.
                QTimer::singleShot(50, dialog, [&, dialog] {
                    stayedOpen = dialog->isVisible();
                    dialog->reject();
                });
            },
            dialog);
        dialog->bsSkinButtonDownload->click();
    });
    const QString url = m_server->url(QStringLiteral("setup.exe?empty"));
    // A null parent and no shown window are enough here, because only the dialog and its warning
    // are exercised.
    QVERIFY(!NewDownloadTask(Request(url, QStringLiteral("a.zip"), 10), *m_config, *m_queue, nullptr));
    QCOMPARE(shownMessage, message);
    QVERIFY(stayedOpen);
    QVERIFY(!m_queue->TaskExists(url));
}

void TestDownloadWindows::storedAddressIsRefused()
{
    // Port 1 on loopback is used as an address nothing answers on; the stored task is Stopped and
    // is never started in this test.
    const QString url = QStringLiteral("http://127.0.0.1:1/known.zip");
    AddTask(url, Folder(QStringLiteral("k")) + QStringLiteral("known.zip"), TDownloadInfo::Stopped);
    QString shown;
    // The refusal box is the first modal raised, so the save dialog is never shown for a stored
    // URL.
    WhenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    QVERIFY(!NewDownloadTask(Request(url, QStringLiteral("known.zip"), 10), *m_config, *m_queue, nullptr));
    QCOMPARE(shown, QStringLiteral("文件已经在下载任务中！"));
    QCOMPARE(int(m_queue->GetTasks().size()), 1);
}

void TestDownloadWindows::deleteFirstOfThreeKeepsRowMap()
{
    // With confirmation off, DeleteRow removes the row and record without a dialog and leaves the
    // file on disk.
    m_config->ConfirmDownloadDelete = false;
    const QString folder = Folder(QStringLiteral("three"));
    for (const char *name : {"one.zip", "two.zip", "three.zip"}) {
        QFile file(folder + QLatin1String(name));
        // Opening each file for writing creates it empty; its path becomes the task's file name.
        QVERIFY(file.open(QIODevice::WriteOnly));
        AddTask(QStringLiteral("http://127.0.0.1:1/") + QLatin1String(name), file.fileName(),
                TDownloadInfo::Stopped);
    }
    m_window->show();
    QCOMPARE(m_window->StringGrid1->rowCount(), 3);

    // Deleting row 0 shifts the other rows up, so three.zip moves to index 1.
    m_window->DeleteRow(0);
    QCOMPARE(m_window->StringGrid1->rowCount(), 2);
    QCOMPARE(m_window->StringGrid1->item(0, 0)->text(), QStringLiteral("two.zip"));
    QCOMPARE(int(m_queue->GetTasks().size()), 2);
    QVERIFY(QFile::exists(folder + QStringLiteral("one.zip"))); // without confirmation the file stays

    TDownloadInfo progress{};
    progress.SetUrl(QStringLiteral("http://127.0.0.1:1/three.zip"));
    progress.position = 777;
    progress.SetSpeedText(QStringLiteral("1.0K/S 777B/1000B"));
    // Progress is matched by URL. three.zip's report landing on index 1 shows that the URL-to-row
    // map was rebuilt after the deletion. A report also turns a Stopped row into Downloading.
    m_window->DownloadProgress(progress);
    QCOMPARE(m_window->Tasks().at(1).position, qint64(777));
    QCOMPARE(m_window->Tasks().at(1).finished, TDownloadInfo::Downloading);
    // two.zip, now row 0, keeps the 300 set by AddTask.
    QCOMPARE(m_window->Tasks().at(0).position, qint64(300));

    // Each row takes one report a second: another row's report comes through at once, a second
    // report for the same row within the second does not.
    progress.SetUrl(QStringLiteral("http://127.0.0.1:1/two.zip"));
    m_window->DownloadProgress(progress);
    QCOMPARE(m_window->Tasks().at(0).position, qint64(777));
    progress.position = 888;
    // The 888 report for two.zip arrives within the same second as its 777 report, so it is
    // dropped and the row keeps 777.
    m_window->DownloadProgress(progress);
    QCOMPARE(m_window->Tasks().at(0).position, qint64(777));

    m_window->DeleteRow(0);
    // Both remaining rows go. The grid then keeps one blank row rather than none, while the queue
    // is empty.
    m_window->DeleteRow(0);
    QCOMPARE(m_window->StringGrid1->rowCount(), 1);
    QCOMPARE(m_window->StringGrid1->item(0, 0)->text(), QString());
    QVERIFY(m_queue->GetTasks().empty());
}

void TestDownloadWindows::handCursorOverAreas_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("hand");
    // Row 0 is finished, row 1 stopped; the grid is 644 wide.
    QTest::newRow("finished: open") << 0 << 480 << true;
    // Hand positions are taken from the finished row's layout. Open sits around x 480 and folder
    // around 540, with no area at 515 between them.
    QTest::newRow("finished: folder") << 0 << 540 << true;
    QTest::newRow("finished: between open and folder") << 0 << 515 << false;
    // 644 - 50 + 10 = 604 lands 10 px inside the area that starts 50 px from the grid's right
    // edge.
    QTest::newRow("finished: delete") << 0 << 644 - 50 + 10 << true;
    // The stopped row has no open area, so 480 shows the normal cursor there.
    QTest::newRow("stopped: no open") << 1 << 480 << false;
    // 644 - 75 + 10 = 579 lands 10 px inside the start button, which starts 75 px from the right
    // edge.
    QTest::newRow("stopped: start button") << 1 << 644 - 75 + 10 << true;
    QTest::newRow("stopped: delete") << 1 << 644 - 50 + 10 << true;
    QTest::newRow("name") << 1 << 60 << false;
}

void TestDownloadWindows::handCursorOverAreas()
{
    QFETCH(int, row);
    QFETCH(int, x);
    QFETCH(bool, hand);
    AddTask(QStringLiteral("http://127.0.0.1:1/done.zip"),
            Folder(QStringLiteral("c")) + QStringLiteral("done.zip"), TDownloadInfo::Finished);
    AddTask(QStringLiteral("http://127.0.0.1:1/part.zip"),
            Folder(QStringLiteral("c")) + QStringLiteral("part.zip"), TDownloadInfo::Stopped);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Painting happens now rather than at a later event-loop pass, so the areas exist before the
    // mouse moves.
    m_window->StringGrid1->viewport()->repaint(); // the areas are those last drawn

    QWidget *viewport = m_window->StringGrid1->viewport();
    QTest::mouseMove(viewport, RowPoint(row, x));
    // The cursor is set while the move event is handled, so the comparison is retried until events
    // have been processed.
    QTRY_COMPARE(viewport->cursor().shape() == Qt::PointingHandCursor, hand);
}

void TestDownloadWindows::popupFollowsRowState()
{
    AddTask(QStringLiteral("http://127.0.0.1:1/done.zip"),
            Folder(QStringLiteral("p")) + QStringLiteral("done.zip"), TDownloadInfo::Finished);
    AddTask(QStringLiteral("http://127.0.0.1:1/part.zip"),
            Folder(QStringLiteral("p")) + QStringLiteral("part.zip"), TDownloadInfo::Downloading);
    m_window->show();
    // Per row, each case holds the caption expected on the start item and whether the start,
    // download-again and open-file items are enabled. `others` covers delete, copy address and
    // open folder.
    const struct {
        int row;
        QString startCaption;
        bool start, again, openFile, others;
    } cases[] = {
        {0, QStringLiteral("开始下载"), false, true, true, true},
        {1, QStringLiteral("暂停下载"), true, false, false, true},
    };
    for (const auto &c : cases) {
        m_window->StringGrid1->setCurrentCell(c.row, 0);
        m_window->PopupMenu1Popup();
        QCOMPARE(m_window->NStartDownload->text(), c.startCaption);
        QCOMPARE(m_window->NStartDownload->isEnabled(), c.start);
        QCOMPARE(m_window->NReDownload->isEnabled(), c.again);
        QCOMPARE(m_window->NOpenFile->isEnabled(), c.openFile);
        QCOMPARE(m_window->NDeleteDownload->isEnabled(), c.others);
        QCOMPARE(m_window->NCopyDownloadUrl->isEnabled(), c.others);
        QCOMPARE(m_window->NOpenDirectory->isEnabled(), c.others);
    }
    // With no current cell, every non-separator item in the popup must be disabled.
    m_window->StringGrid1->setCurrentCell(-1, -1);
    m_window->PopupMenu1Popup();
    for (QAction *item : m_window->PopupMenu1->actions())
        QVERIFY(item->isSeparator() || !item->isEnabled());
}

void TestDownloadWindows::startPauseArea()
{
    const QString url = m_server->url(QStringLiteral("setup.exe?area"));
    const QString file = Folder(QStringLiteral("s")) + QStringLiteral("setup.exe");
    AddTask(url, file, TDownloadInfo::Stopped);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->StringGrid1->viewport()->repaint();

    // Clicking the start button resumes the task; it finishes and the row follows.
    QTest::mouseClick(m_window->StringGrid1->viewport(), Qt::LeftButton, {}, RowPoint(0, 644 - 75 + 10));
    // The click switches the row to Downloading synchronously, so this needs no wait; finishing
    // does.
    QCOMPARE(m_window->Tasks().front().finished, TDownloadInfo::Downloading);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Tasks().front().finished, TDownloadInfo::Finished, 5000);
    // The stored record follows the window's row to Finished, and the file on disk reaches the
    // full 4096 bytes.
    QCOMPARE(m_queue->GetTask(url).finished, TDownloadInfo::Finished);
    QCOMPARE(QFileInfo(file).size(), qint64(4096));
}

void TestDownloadWindows::deleteConfirmation_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("rowGone");
    QTest::addColumn<bool>("fileGone");
    QTest::newRow("OK with the file") << true << true << true << true;
    QTest::newRow("OK without the file") << false << true << true << false;
    // Cancelling with the box ticked must still leave both the row and the file.
    QTest::newRow("cancel") << true << false << false << false;
}

void TestDownloadWindows::deleteConfirmation()
{
    QFETCH(bool, tick);
    QFETCH(bool, ok);
    QFETCH(bool, rowGone);
    QFETCH(bool, fileGone);
    m_config->ConfirmDownloadDelete = true;
    QFile file(Folder(QStringLiteral("d")) + QStringLiteral("gone.zip"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    AddTask(QStringLiteral("http://127.0.0.1:1/gone.zip"), file.fileName(), TDownloadInfo::Finished);
    m_window->show();

    bool startedUnticked = false;
    WhenModal([&](QWidget *modal) {
        auto *confirm = qobject_cast<TFormDownloadDeleteConfirm *>(modal);
        QVERIFY(confirm);
        // The delete-file box must open unticked, so the file is only removed when asked for.
        startedUnticked = !confirm->bsSkinCheckRadioBoxDeleteFile->isChecked();
        confirm->bsSkinCheckRadioBoxDeleteFile->setChecked(tick);
        (ok ? confirm->bsSkinButtonOk : confirm->bsSkinButtonCancel)->click();
    });
    // DeleteRow blocks in the confirmation dialog; the handler armed above answers it from inside
    // that loop.
    m_window->DeleteRow(0);
    QVERIFY(startedUnticked);
    QCOMPARE(m_window->Tasks().empty(), rowGone);
    QCOMPARE(m_queue->GetTasks().empty(), rowGone);
    QCOMPARE(!QFile::exists(file.fileName()), fileGone);
}

void TestDownloadWindows::existingFileIsNotOverwritten()
{
    m_config->DownloadFolderMode = 1;
    const QString folder = Folder(QStringLiteral("exists"));
    m_config->DownloadSaveFolder = folder;
    // setup.exe and setup (1).exe exist on disk and setup (2).exe is reserved by a stored task, so
    // the first free name is setup (3).exe.
    for (const char *name : {"setup.exe", "setup (1).exe"}) {
        QFile file(folder + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
    }
    // Another task's target counts as taken although no file exists yet.
    AddTask(QStringLiteral("http://127.0.0.1:1/other.exe"), folder + QStringLiteral("setup (2).exe"),
            TDownloadInfo::Stopped);

    // The dialog proposes a free name; typing an existing one asks, and "否" proposes a free one again.
    QString proposed, question, reproposed;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormDownloadSave *>(modal);
        QVERIFY(dialog);
        proposed = dialog->bsSkinEditFileName->text();
        dialog->bsSkinEditFileName->setText(QStringLiteral("setup.exe"));
        WhenModal(
            [&, dialog](QWidget *box) {
                question = qobject_cast<QMessageBox *>(box)->text();
                // Answering "No" leaves the dialog open. After 50 ms the handler reads the name it
                // now proposes and accepts with it, which ends NewDownloadTask.
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
                QTimer::singleShot(50, dialog, [&, dialog] {
                    reproposed = dialog->bsSkinEditFileName->text();
                    dialog->bsSkinButtonDownload->click();
                });
            },
            dialog);
        dialog->bsSkinButtonDownload->click();
    });
    const QString url = m_server->url(QStringLiteral("setup.exe?exists"));
    QVERIFY(NewDownloadTask(Request(url, QStringLiteral("setup.exe"), 4096), *m_config, *m_queue, nullptr));
    QCOMPARE(proposed, QStringLiteral("setup (3).exe"));
    QVERIFY2(question.contains(QStringLiteral("已存在")), qPrintable(question));
    QCOMPARE(reproposed, QStringLiteral("setup (3).exe"));
    QCOMPARE(m_queue->GetTask(url).FileName(), folder + QStringLiteral("setup (3).exe"));
    // Once the transfer has finished into setup (3).exe, the original setup.exe must still hold
    // its 4 bytes.
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->GetTask(url).finished, TDownloadInfo::Finished, 5000);
    QFile kept(folder + QStringLiteral("setup.exe"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
}

void TestDownloadWindows::unknownSizeIsFilledFromTransfer()
{
    m_config->DownloadFolderMode = 1;
    m_config->DownloadSaveFolder = Folder(QStringLiteral("unknown"));
    m_window->show();
    // The placeholder differs from any real label text, so an empty string afterwards shows the
    // dialog really left the size blank.
    QString shownSize = QStringLiteral("unset");
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormDownloadSave *>(modal);
        QVERIFY(dialog);
        shownSize = dialog->LabelSize->text();
        // The dialog is accepted at the first poll, while its size label is still blank.
        dialog->bsSkinButtonDownload->click();
    });
    // A server that names no size; QtWebEngine reports -1 for a size it does not know yet.
    const QString url = m_server->url(QStringLiteral("setup.exe?nolength&norange&slow=20"));
    QVERIFY(NewDownloadTask(Request(url, QStringLiteral("unknown.exe"), -1), *m_config, *m_queue,
                            m_window.get()));
    QCOMPARE(shownSize, QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Tasks().front().finished, TDownloadInfo::Finished, 5000);
    // The total of 4096 comes from the bytes actually transferred and is written to both the
    // window's row and the stored record.
    QCOMPARE(m_window->Tasks().front().total_size, qint64(4096));
    QCOMPARE(m_queue->GetTask(url).total_size, qint64(4096));
}

void TestDownloadWindows::failedRowShowsReasonAndStartsAgain()
{
    // missing.exe is not in the served folder yet, so the server answers 404.
    const QString url = m_server->url(QStringLiteral("missing.exe"));
    AddTask(url, Folder(QStringLiteral("f")) + QStringLiteral("missing.exe"), TDownloadInfo::Stopped);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    m_window->StartPauseRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Tasks().front().finished, TDownloadInfo::Failed, 5000);
    // A failed row shows the reason in place of the speed text.
    QCOMPARE(m_window->Tasks().front().SpeedText(), QStringLiteral("服务器拒绝了请求（HTTP 404）"));
    m_window->StringGrid1->setCurrentCell(0, 0);
    // Opening the popup on the failed row offers start again, enabled.
    m_window->PopupMenu1Popup();
    QCOMPARE(m_window->NStartDownload->text(), QStringLiteral("开始下载"));
    QVERIFY(m_window->NStartDownload->isEnabled());

    // The file appears on the server; "开始" tries again and succeeds.
    QVERIFY(QFile::copy(m_served.filePath(QStringLiteral("setup.exe")),
                        m_served.filePath(QStringLiteral("missing.exe"))));
    m_window->NStartDownload->trigger();
    // Triggering the item restarts the row synchronously. The copied file now makes the server's
    // answer succeed.
    QCOMPARE(m_window->Tasks().front().finished, TDownloadInfo::Downloading);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Tasks().front().finished, TDownloadInfo::Finished, 5000);
}

// The engine knew no size, the server does: the open dialog shows it once the server answered.
void TestDownloadWindows::sizeUnknownToTheEngineIsAsked()
{
    m_config->DownloadFolderMode = 1;
    m_config->DownloadSaveFolder = Folder(QStringLiteral("asked"));
    QString shownSize;
    bool answered = false;
    // A local timer is used instead of WhenModal because the test must wait until the label is
    // filled in, not just until the dialog is up. It keeps ticking every 20 ms and finds no dialog
    // after the click.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TFormDownloadSave *>(QApplication::activeModalWidget());
        if (!dialog || dialog->LabelSize->text().isEmpty())
            return;
        shownSize = dialog->LabelSize->text();
        answered = true;
        dialog->bsSkinButtonDownload->click();
    });
    watch.start(20);
    const QString url = m_server->url(QStringLiteral("setup.exe?slow=20"));
    QVERIFY(
        NewDownloadTask(Request(url, QStringLiteral("asked.exe"), -1), *m_config, *m_queue, m_window.get()));
    // `answered` shows the dialog was closed by this watcher, that is, only after a size appeared.
    QVERIFY(answered);
    QCOMPARE(shownSize, QStringLiteral("4.0K"));
    // The size the server answered is kept in the stored record too.
    QCOMPARE(m_queue->GetTask(url).total_size, qint64(4096));
}

// A transfer that keeps failing says so in its row, with the attempt's number and reason, and
// stops as failed.
void TestDownloadWindows::retryingRowShowsAttemptAndReason()
{
    // The interval between retries is shortened to 100 ms so the whole run of failures fits in the
    // 20 s wait below.
    m_queue->RetryInterval = std::chrono::milliseconds(100);
    const QString url = m_server->url(QStringLiteral("setup.exe?drop=0"));
    AddTask(url, Folder(QStringLiteral("r")) + QStringLiteral("r.exe"), TDownloadInfo::Stopped);
    m_window->show();
    QStringList shown;
    const auto toWindow = m_queue->OnProgress;
    // The window's own progress handler is kept and run first, then the row's text after each
    // report is recorded.
    m_queue->OnProgress = [&](const TDownloadInfo &info) {
        toWindow(info);
        shown.append(m_window->Tasks().front().SpeedText());
    };
    m_window->StartPauseRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Tasks().front().finished, TDownloadInfo::Failed, 20000);
    // Every failure except the last produces one retry report, numbered from 1; the last one ends
    // the row as Failed instead.
    QCOMPARE(shown.size(), TDownload::MaxFailures - 1);
    for (int attempt = 1; attempt < TDownload::MaxFailures; ++attempt)
        QCOMPARE(shown.at(attempt - 1), QStringLiteral("重试中（第 %1 次）：连接中断").arg(attempt));
    QCOMPARE(m_window->Tasks().front().SpeedText(), QStringLiteral("连接中断（已连续失败 10 次）"));
    // Nothing partial is kept after the final failure; the position is back at 0.
    QCOMPARE(m_window->Tasks().front().position, qint64(0));
}

// A page may name its file with 100,000 characters of mixed scripts; the row still draws at once
// (fitting it character by character took minutes).
void TestDownloadWindows::longNameIsFitted()
{
    QString name;
    // The repeated piece is 14 characters, so the loop ends after 7143 pieces at 100,002
    // characters.
    while (name.size() < 100000)
        name += QStringLiteral("下载Download다운로드");
    const QString folder = Folder(QStringLiteral("long"));
    TDownloadInfo info{};
    info.SetUrl(QStringLiteral("http://127.0.0.1:1/long.zip"));
    info.SetFileName(folder + QStringLiteral("x.zip"));
    info.total_size = 1000;
    info.finished = TDownloadInfo::Stopped;
    m_window->show();
    // The row is added with a short file name, and then only the cell's text is replaced with the
    // long name, so no other part depends on it.
    m_window->AddRow(info);
    m_window->StringGrid1->item(0, 0)->setText(name);
    // grab() paints the viewport synchronously. The test passes as long as that paint completes
    // and yields an image within the test's time limit.
    const QImage image = m_window->StringGrid1->viewport()->grab().toImage();
    QVERIFY(!image.isNull());
}

QTEST_MAIN(TestDownloadWindows)
#include "test_download_windows.moc"
