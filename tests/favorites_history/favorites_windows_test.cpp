// The favorites windows on a real store, with message boxes answered as a user would.
#include "browser/favorites_history/bookmark_file.h"
#include "browser/favorites_history/form_add_to_fav.h"
#include "browser/favorites_history/form_import_export_fav.h"
#include "browser/favorites_history/form_manage_fav.h"
#include "browser/favorites_history/form_new_fav.h"
#include "browser/favorites_history/history.h"
#include "tests/favorites_history/favorites_fixture.h"
#include "tests/support/modal_watch.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <thread>

namespace
{

// Chooses how newFavConfirm drives TFormNewFav: a new favorite, an edit found by id, or an edit
// found by address. It is kept as an int in the data table.
enum TMode { ModeAdd, ModeEditById, ModeEditByUrl };

// Collects one column's text from each top-level row, in the order the rows are shown.
QStringList Column(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Looks the action up by object name among the window's children and fires it the way a menu or
// key would. The action name is the failure text when it is not found.
void Trigger(QWidget *window, const char *action)
{
    QAction *found = window->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(found, action);
    found->trigger();
}

} // namespace

class FavoritesWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void manageMovesWriteRankingsCloseAsksRebuild();
    void manageDeleteSelectsNeighbour();
    void newFavConfirm_data();
    void newFavConfirm();
    void newFavIdWhileHistoryIsWritten();
    void addToFavStoresAndAsksRebuild_data();
    void addToFavStoresAndAsksRebuild();
    void importOutcome_data();
    void importOutcome();
    void fileDialogsStartInUserFolders();
    void importFromInstalledBrowser();
    void closingWhileImportingStopsIt_data();
    void closingWhileImportingStopsIt();
    void exportOutcome_data();
    void exportOutcome();
    void organizeLinkAsksForManager();

private:
    // Favorites a, b, c with rankings 1, 2, 3, loaded.
    void AddAbc();

    // Created again in init for each test function and each data row, and destroyed in cleanup.
    TestEnv m_env;
    std::unique_ptr<FavStore> m_store;
    // Records the messages the windows post to their owner; tests read them after processing
    // events.
    MainWindowStandIn m_mainWindow;
};

void FavoritesWindowsTest::init()
{
    // Each case starts from a new FavStore, so rows from earlier cases never show up.
    m_store = std::make_unique<FavStore>(m_env);
    m_mainWindow.messages.clear();
}

void FavoritesWindowsTest::cleanup()
{
    m_store.reset();
}

void FavoritesWindowsTest::AddAbc()
{
    QVERIFY(m_store->favorites.AddFav("a", "http://a.example/", "1"));
    QVERIFY(m_store->favorites.AddFav("b", "http://b.example/", "2"));
    QVERIFY(m_store->favorites.AddFav("c", "http://c.example/", "3"));
    m_store->favorites.LoadFavs();
}

void FavoritesWindowsTest::manageMovesWriteRankingsCloseAsksRebuild()
{
    AddAbc();
    {
        // A manage window closed without any change must post nothing; it is destroyed at the end
        // of this block, before the real one opens.
        TFormManageFav untouched(&m_mainWindow, m_store->favorites, {});
        untouched.reject();
        QApplication::processEvents();
        QCOMPARE(m_mainWindow.messages, QList<int>());
    }

    TFormManageFav form(&m_mainWindow, m_store->favorites, {});
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("ListViewFav"));
    QCOMPARE(Column(list, 0), (QStringList{"a", "b", "c"}));
    list->setCurrentItem(list->topLevelItem(0));
    // Trace: a, b, c with a current. Up on the first row changes nothing. Down gives b, a, c, and
    // Down again gives b, c, a. The last Down on the last row changes nothing.
    Trigger(&form, "ActionMoveUp"); // the first row stays
    Trigger(&form, "ActionMoveDown");
    Trigger(&form, "ActionMoveDown");
    Trigger(&form, "ActionMoveDown"); // the last row stays
    QCOMPARE(Column(list, 0), (QStringList{"b", "c", "a"}));
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("a"));
    // Each move writes rankings at once, numbered 1 to 3 in list order, before the window is
    // closed.
    QCOMPARE(StoredRows(m_store->db), (QList<QStringList>{{"b", "http://b.example/", "1"},
                                                          {"c", "http://c.example/", "2"},
                                                          {"a", "http://a.example/", "3"}}));
    QApplication::processEvents();
    // Moves alone post nothing; the rebuild request comes only when the window closes.
    QCOMPARE(m_mainWindow.messages, QList<int>());
    form.reject();
    QApplication::processEvents();
    QCOMPARE(m_mainWindow.messages, QList<int>{WM_REBUILD_FAVORITES});
}

void FavoritesWindowsTest::manageDeleteSelectsNeighbour()
{
    AddAbc();
    TFormManageFav form(&m_mainWindow, m_store->favorites, {});
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("ListViewFav"));
    // Deleting the middle row b makes the row after it, c, current. Deleting c, now the last row,
    // makes the row before it, a, current.
    list->setCurrentItem(list->topLevelItem(1));
    Trigger(&form, "ActionDelete");
    QCOMPARE(Column(list, 0), (QStringList{"a", "c"}));
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("c"));
    Trigger(&form, "ActionDelete");
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("a"));
    QCOMPARE(StoredUrls(m_store->db), QStringList{"http://a.example/"});
    form.accept();
    QApplication::processEvents();
    QCOMPARE(m_mainWindow.messages, QList<int>{WM_REBUILD_FAVORITES});
}

void FavoritesWindowsTest::newFavConfirm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    // Expected rows are listed in id order, matching StoredRows with "id" as the sort key.
    QTest::addColumn<QList<QStringList>>("rows"); // by id
    const QList<QStringList> abc{
        {"a", "http://a.example/", "1"}, {"b", "http://b.example/", "2"}, {"c", "http://c.example/", "3"}};
    // A name made only of spaces counts as blank: a message is shown and no row changes.
    QTest::newRow("blank name") << int(ModeAdd) << "   "
                                << "http://n.example/"
                                << "请输入网页标题！" << abc;
    QTest::newRow("blank address") << int(ModeEditById) << "n"
                                   << " "
                                   << "请输入网页地址！" << abc;
    // Spaces around both fields are trimmed, the quote is kept, and the new row gets the last
    // ranking, 65535.
    QTest::newRow("add trims, ranks last") << int(ModeAdd) << " n'1 "
                                           << " http://n.example/ " << QString()
                                           << abc + QList<QStringList>{{"n'1", "http://n.example/", "65535"}};
    QTest::newRow("edit by id changes that row")
        << int(ModeEditById) << "B"
        << "http://b2.example/" << QString()
        << QList<QStringList>{abc.at(0), {"B", "http://b2.example/", "2"}, abc.at(2)};
    // The extra "b too" row shares b's address, so both rows take the new name and address while
    // keeping their own rankings, 2 and 4.
    QTest::newRow("edit by address changes every sharer")
        << int(ModeEditByUrl) << "B"
        << "http://b2.example/" << QString()
        << QList<QStringList>{
               abc.at(0), {"B", "http://b2.example/", "2"}, abc.at(2), {"B", "http://b2.example/", "4"}};
}

void FavoritesWindowsTest::newFavConfirm()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, message);
    QFETCH(QList<QStringList>, rows);
    AddAbc();
    // Editing by address needs a second row with the same address to show that every sharer
    // changes.
    if (mode == ModeEditByUrl)
        QVERIFY(m_store->favorites.AddFav("b too", "http://b.example/", "4"));

    TFormNewFav form(m_store->favorites);
    if (mode == ModeEditById)
        form.EditById(m_store->favorites.Favs().at(1).id, "b", "http://b.example/");
    if (mode == ModeEditByUrl)
        form.EditByUrl("b", "http://b.example/");
    auto *ok = form.findChild<QPushButton *>(QStringLiteral("ButtonOk"));
    // The OK caption tells adding apart from editing.
    QCOMPARE(ok->text(), mode == ModeAdd ? QStringLiteral("添加") : QStringLiteral("确定"));
    form.findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(name);
    form.findChild<QLineEdit *>(QStringLiteral("EditUrl"))->setText(url);
    // Created before the click so it catches, and answers, any message box the click opens.
    MessageBoxAnswerer answerer;
    ok->click();

    QCOMPARE(answerer.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // When a message is shown the dialog is never accepted, so result() keeps QDialog's starting
    // value, Rejected.
    QCOMPARE(form.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(StoredRows(m_store->db, QStringLiteral("id")), rows);
    if (mode == ModeAdd && message.isEmpty()) {
        // After an add, form.Id() must be the newest row in sb_fav, which is the row just
        // inserted.
        auto table = m_store->db.Query(QStringLiteral("SELECT MAX(id) AS id FROM sb_fav"));
        QCOMPARE(form.Id(), table->FieldAsString(0));
    }
}

// The history writer inserts visits on its own thread while the user adds favorites: the id a
// new favorite reports is its own row's, never a visit's.
void FavoritesWindowsTest::newFavIdWhileHistoryIsWritten()
{
    // This history object writes to the same database as the favorites. It must outlive the writer
    // thread, which it does because the thread is joined before the test returns.
    THistory history(m_store->db);
    std::atomic<bool> writing{true};
    std::atomic<int> visits{0};
    std::thread writer([&] {
        while (writing) {
            THistoryInfo visit;
            visit.site_name = QStringLiteral("visit");
            // The running count makes each visit's address different.
            visit.site_url = QStringLiteral("http://visit%1.example/").arg(visits);
            if (history.AddHistory(visit))
                ++visits;
        }
    });
    // Waits until the writer has really started before the favorites are added.
    QTRY_VERIFY(visits > 0);
    const int before = visits;

    QStringList wrong;
    // Each form adds a favorite with a numbered name. Its reported id is then looked up in sb_fav
    // and must name that same favorite; any mismatch is kept as "name -> id" for the failure
    // message.
    for (int i = 0; i < 200; ++i) {
        TFormNewFav form(m_store->favorites);
        const QString name = QStringLiteral("fav %1").arg(i);
        form.findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(name);
        form.findChild<QLineEdit *>(QStringLiteral("EditUrl"))
            ->setText(QStringLiteral("http://fav.example/"));
        form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
        const auto row =
            m_store->db.Query(QStringLiteral("SELECT fav_name FROM sb_fav WHERE id = ?"), {form.Id()});
        if (!row || row->Count() != 1 || row->FieldAsString(0) != name)
            wrong << name + QStringLiteral(" -> ") + form.Id();
    }
    const int during = visits - before;
    // The flag stops the loop and join waits for the thread, so no visit is written after this
    // point or after the store is destroyed.
    writing = false;
    writer.join();
    QVERIFY(during > 0); // the visits really were written meanwhile
    QCOMPARE(wrong, QStringList());
}

void FavoritesWindowsTest::addToFavStoresAndAsksRebuild_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<int>>("posted");
    // The name is trimmed before it is stored; the address, quotes included, is stored as given,
    // with ranking 65535.
    QTest::newRow("named") << "  Page 'title'  " << QStringList() << QList<int>{WM_REBUILD_FAVORITES};
    // A blank name shows a message, stores nothing and posts no rebuild.
    QTest::newRow("blank") << "  " << QStringList{"请输入网页标题！"} << QList<int>();
}

void FavoritesWindowsTest::addToFavStoresAndAsksRebuild()
{
    QFETCH(QString, name);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, posted);
    TFormAddToFav form(&m_mainWindow, m_store->favorites, name, "http://page.example/?q='x'");
    MessageBoxAnswerer answerer;
    form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    QApplication::processEvents();

    QCOMPARE(answerer.texts, messages);
    QCOMPARE(m_mainWindow.messages, posted);
    const QList<QStringList> stored = StoredRows(m_store->db);
    // The store gains one row exactly when one rebuild is posted: one and one on success, none and
    // none on a blank name.
    QCOMPARE(stored.size(), posted.size());
    if (!stored.isEmpty())
        QCOMPARE(stored.constFirst(), (QStringList{name.trimmed(), "http://page.example/?q='x'", "65535"}));
}

void FavoritesWindowsTest::importOutcome_data()
{
    // Names starting with "own" are replaced by a file exported from a second store; other names
    // are taken relative to the environment root unless they start with '/'.
    QTest::addColumn<QString>("file"); // "own": a file exported from another store
    QTest::addColumn<bool>("withMainWindow");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("posted");
    QTest::addColumn<int>("stored");
    const QString success = QStringLiteral("收藏夹导入成功！\n");
    QTest::newRow("own file") << "own" << true << success + "导入 2 个，跳过 0 个。"
                              << QList<int>{WM_REBUILD_FAVORITES} << 2;
    QTest::newRow("own file, opened from the organize window")
        << "own" << false << success + "导入 2 个，跳过 0 个。" << QList<int>() << 2;
    // The target already holds both addresses, so 0 are imported and 2 skipped. That outcome is
    // reported as a failure, posts no rebuild and leaves the 2 existing rows.
    QTest::newRow("own file, imported before") << "own twice" << true
                                               << "没有可导入的新收藏：这些网址已经收藏，或者不是网页地址。\n"
                                                  "导入 0 个，跳过 2 个。"
                                               << QList<int>() << 2;
    // Importing an empty list still counts as success and still asks for a rebuild.
    QTest::newRow("own empty list") << "own empty" << true << success + "导入 0 个，跳过 0 个。"
                                    << QList<int>{WM_REBUILD_FAVORITES} << 0;
    // The fixture has three entries: 2 are imported and 1 is skipped.
    QTest::newRow("other browser's file")
        << QStringLiteral(LUMETTA_FIXTURES_DIR "/bookmarks_firefox.html") << true
        << success + "导入 2 个，跳过 1 个。" << QList<int>{WM_REBUILD_FAVORITES} << 2;
    QTest::newRow("missing file") << "missing.html" << true << "收藏夹导入失败！\n无法读取文件：文件不存在。"
                                  << QList<int>() << 0;
    QTest::newRow("a picture named .html")
        << "picture.html" << true << "收藏夹导入失败！\n这不是收藏夹文件：文件不是文本。" << QList<int>()
        << 0;
}

// Success closes the window and, with a main window, asks for a rebuild; anything else keeps it open.
void FavoritesWindowsTest::importOutcome()
{
    QFETCH(QString, file);
    QFETCH(bool, withMainWindow);
    QFETCH(QString, message);
    QFETCH(QList<int>, posted);
    QFETCH(int, stored);
    if (file.startsWith(QLatin1String("own"))) {
        // A second store built from the same environment supplies the favorites to export; the
        // empty case exports it with no rows.
        FavStore other(m_env);
        if (file != QLatin1String("own empty")) {
            QVERIFY(other.favorites.AddFav("x", "http://x.example/", "1"));
            QVERIFY(other.favorites.AddFav("y", "http://y.example/", "2"));
        }
        // Putting the same two addresses in the target first makes every imported entry a
        // duplicate.
        if (file == QLatin1String("own twice")) {
            QVERIFY(m_store->favorites.AddFav("x", "http://x.example/", "1"));
            QVERIFY(m_store->favorites.AddFav("y", "http://y.example/", "2"));
        }
        file = m_env.root() + "own.html";
        QVERIFY(ExportFavs(other.favorites, file));
    } else if (file == QLatin1String("picture.html")) {
        file = m_env.root() + file;
        QFile picture(file);
        // Twelve bytes of picture header saved under an .html name, so the file has the right
        // extension but its content is not text.
        QVERIFY(picture.open(QIODevice::WriteOnly) &&
                picture.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\r", 12)));
    } else if (!file.startsWith(QLatin1Char('/'))) {
        file = m_env.root() + file;
    }

    QPointer<TFormImportExportFav> form =
        TFormImportExportFav::Open(withMainWindow ? &m_mainWindow : nullptr, m_store->favorites);
    // A second Open hands back the same window, even with a different owner, so only one
    // import/export window exists at a time.
    QCOMPARE(TFormImportExportFav::Open(&m_mainWindow, m_store->favorites), form.data());
    MessageBoxAnswerer answerer;
    form->ImportFrom(file);
    // Importing finishes in the background, so the test waits up to ten seconds for the closing
    // message.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts, QStringList{message}, 10000);
    QApplication::processEvents();

    QCOMPARE(m_mainWindow.messages, posted);
    QCOMPARE(StoredRows(m_store->db).size(), stored);
    // On failure the window stays open and the test deletes it itself. On success the window
    // deletes itself, which leaves the QPointer null.
    if (!message.startsWith(QStringLiteral("收藏夹导入成功！"))) {
        QVERIFY(form && form->isVisible());
        delete form;
    } else {
        QTRY_VERIFY(form.isNull());
    }
}

// The file dialogs start in the documents folder, or in the download folder when there is none.
void FavoritesWindowsTest::fileDialogsStartInUserFolders()
{
    QPointer<TFormImportExportFav> form = TFormImportExportFav::Open(&m_mainWindow, m_store->favorites);
    const QString home = QDir::homePath();
    // With no documents folder the dialogs must fall back to Downloads. The loop then creates
    // Documents and expects it to be chosen instead.
    QDir(home + "/Documents").removeRecursively();
    for (const QString &expected : {home + "/Downloads", home + "/Documents"}) {
        QDir().mkpath(expected);
        for (const char *button : {"ButtonImport", "ButtonExport"}) {
            QString started;
            // Reads the folder of the file dialog the click opens, then rejects the dialog so the
            // click returns.
            ModalWatch watch(20, [&started](QWidget *modal) {
                if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                    started = dialog->directory().absolutePath();
                    dialog->reject();
                }
            });
            form->findChild<QPushButton *>(QLatin1String(button))->click();
            QCOMPARE(started, expected);
        }
    }
    delete form;
}

// "从其他浏览器导入" lists the profiles found and imports the chosen one.
void FavoritesWindowsTest::importFromInstalledBrowser()
{
    QPointer<TFormImportExportFav> form = TFormImportExportFav::Open(&m_mainWindow, m_store->favorites);
    auto *button = form->findChild<QPushButton *>(QStringLiteral("ButtonImportBrowser"));
    {
        // With no browser profile under the home folder, the button only shows a message.
        MessageBoxAnswerer answerer;
        button->click();
        QCOMPARE(answerer.texts, QStringList{"没有找到其他浏览器的收藏夹。"});
    }

    const QString profile = QDir::homePath() + "/.config/chromium/Default";
    QVERIFY(QDir().mkpath(profile));
    QFile bookmarks(profile + "/Bookmarks");
    QVERIFY(bookmarks.open(QIODevice::WriteOnly));
    // One bookmark sits at the top level and one inside folder F; both are imported, so folders
    // are walked into.
    bookmarks.write(R"({"roots": {"bookmark_bar": {"type": "folder", "children": [
        {"type": "url", "name": "One", "url": "https://one.example/"},
        {"type": "folder", "name": "F", "children": [{"type": "url", "name": "Two", "url": "https://two.example/"}]}]}}})");
    bookmarks.close();

    QStringList offered;
    // Records the profile names the chooser offers and accepts its first choice.
    ModalWatch chooser(20, [&offered](QWidget *modal) {
        if (auto *dialog = qobject_cast<QInputDialog *>(modal)) {
            offered = dialog->comboBoxItems();
            dialog->accept();
        }
    });
    MessageBoxAnswerer answerer;
    button->click();
    QCOMPARE(offered, QStringList{"Chromium - Default"});
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts, QStringList{"收藏夹导入成功！\n导入 2 个，跳过 0 个。"}, 10000);
    QCOMPARE(StoredUrls(m_store->db), (QStringList{"https://one.example/", "https://two.example/"}));
    QTRY_VERIFY(form.isNull());
    // Removes the profile written above.
    QDir(QDir::homePath() + "/.config/chromium").removeRecursively();
}

void FavoritesWindowsTest::closingWhileImportingStopsIt_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

// The window goes once the worker has ended, and a cancelled reading stores nothing.
void FavoritesWindowsTest::closingWhileImportingStopsIt()
{
    QFETCH(bool, escape);
    const QString file = m_env.root() + "large.html";
    QFile large(file);
    QVERIFY(large.open(QIODevice::WriteOnly));
    large.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n");
    // 200000 entries make the reading last long enough for the window to be closed while it runs.
    for (int i = 0; i < 200000; ++i)
        large.write("<DT><A HREF=\"http://" + QByteArray::number(i) + ".example/\">n</A>\n");
    large.close();

    QPointer<TFormImportExportFav> form = TFormImportExportFav::Open(&m_mainWindow, m_store->favorites);
    auto *cancel = form->findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
    form->ImportFrom(file);
    // The cancel button is shown only while an import is running.
    QVERIFY(cancel->isVisible());
    // reject() is what Escape does; close() is what the title-bar button does.
    escape ? form->reject() : (void)form->close();
    // The window hides at once, but the object lives on until the worker has ended. The wait for
    // that allows up to 20 seconds.
    QVERIFY(form && !form->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 20000);
    QApplication::processEvents();
    // A cancelled import leaves the store empty and asks for no rebuild.
    QCOMPARE(StoredRows(m_store->db).size(), 0);
    QCOMPARE(m_mainWindow.messages, QList<int>());
}

void FavoritesWindowsTest::exportOutcome_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << "export.html"
                             << "收藏夹导出成功！";
    // The parent folder does not exist, so the write fails and no file appears.
    QTest::newRow("folder missing") << "missing/export.html"
                                    << "收藏夹导出失败！";
}

void FavoritesWindowsTest::exportOutcome()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    AddAbc();
    QPointer<TFormImportExportFav> form = TFormImportExportFav::Open(&m_mainWindow, m_store->favorites);
    MessageBoxAnswerer answerer;
    // Export finishes within this call, so the message is checked right away without waiting.
    form->ExportTo(m_env.root() + file);
    QCOMPARE(answerer.texts, QStringList{message});
    const bool written = message == QStringLiteral("收藏夹导出成功！");
    QCOMPARE(QFileInfo::exists(m_env.root() + file), written);
    if (written) {
        QTRY_VERIFY(form.isNull());
    } else {
        QVERIFY(form->isVisible());
        delete form;
    }
    QApplication::processEvents();
    // Exporting never asks for a rebuild, whether it succeeds or fails.
    QCOMPARE(m_mainWindow.messages, QList<int>());
}

void FavoritesWindowsTest::organizeLinkAsksForManager()
{
    QPointer<TFormImportExportFav> form = TFormImportExportFav::Open(&m_mainWindow, m_store->favorites);
    auto *label = form->findChild<QLabel *>(QStringLiteral("LabelManage"));
    QCOMPARE(label->text().contains(QStringLiteral("整理收藏夹")), true);
    // Following the link closes the window and asks the owner to open the manager.
    emit label->linkActivated(QStringLiteral("#"));
    QTRY_VERIFY(form.isNull());
    QCOMPARE(m_mainWindow.messages, QList<int>{WM_MANAGE_FAVORITES});
}

QTEST_MAIN(FavoritesWindowsTest)
#include "favorites_windows_test.moc"
