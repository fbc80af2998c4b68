/*
 * Tests CleanTraces and TFormClearCache on a real data file. init fills history, page-log and
 * download rows, and writes icon and live files into a folder for each data row. Targets wires the
 * cleaning callbacks to those stores, while engine-cache and cookie clearing are only counted.
 * Current takes a snapshot of all of it as a TTraceSet, which is compared against kFull or a row's
 * expectation. The dialog tests answer the message boxes that block close() through a ModalWatch.
 */
#include "browser/downloads/download_queue.h"
#include "browser/favorites_history/history.h"
#include "browser/favorites_history/page_log.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "browser/store/store_writer.h"
#include "browser/tools/form_clear_cache.h"
#include "browser/tools/trace_cleaner.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <atomic>

namespace
{
// One count per kind of trace; QCOMPARE uses operator== and, on a mismatch, toString.
struct TTraceSet {
    int History = 0;
    int Pages = 0;
    int Downloads = 0; // every row
    int Running = 0;   // rows still downloading
    int Files = 0;     // cached page icons
    int EngineCache = 0;
    int Cookies = 0;
};

bool operator==(const TTraceSet &a, const TTraceSet &b)
{
    return a.History == b.History && a.Pages == b.Pages && a.Downloads == b.Downloads &&
           a.Running == b.Running && a.Files == b.Files && a.EngineCache == b.EngineCache &&
           a.Cookies == b.Cookies;
}

// QTest frees the string toString returns with delete[], which matches qstrdup's allocation.
char *toString(const TTraceSet &t)
{
    return qstrdup(QStringLiteral("history %1 pages %2 downloads %3 running %4 files %5 cache %6 cookies %7")
                       .arg(t.History)
                       .arg(t.Pages)
                       .arg(t.Downloads)
                       .arg(t.Running)
                       .arg(t.Files)
                       .arg(t.EngineCache)
                       .arg(t.Cookies)
                       .toUtf8());
}
} // namespace
// Registering both types lets them be columns of QTest data.
Q_DECLARE_METATYPE(TTraceSet)
Q_DECLARE_METATYPE(TTraceChoice)

// Real stores on a real data file and real files in a per-user folder; the engines' own
// clearing is counted.
class TestClearTraces : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachStepAlone_data();
    void eachStepAlone();
    void stopEndsTheRun();
    void dialogClosesWhenDone();
    void closingDuringARunAsks();
    void exitBoxIsStored();

private:
    int Count(const QString &table, const QString &where = QString());
    TTraceSet Current();
    TTraceTargets Targets();

    TestEnv m_env;
    std::unique_ptr<TDb> m_db;
    std::unique_ptr<THistory> m_history;
    std::unique_ptr<TPageLog> m_pageLog;
    std::unique_ptr<TStoreWriter> m_writer;
    std::unique_ptr<TDownloadQueue> m_downloads;
    QString m_folder;
    std::atomic<int> m_engineCache{0};
    std::atomic<int> m_cookies{0};
};

// Two history rows, two pages, three download rows of which one has finished = 2, two icons, and
// no engine-cache or cookie calls.
const TTraceSet kFull{2, 2, 3, 1, 2, 0, 0};

namespace
{
// The page icons cached in the per-user folder.
QStringList Icons()
{
    return {QStringLiteral("0cc175b9c0f1b6a831c399e269772661.ico"),
            QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f.ico")};
}

// What else the folder holds while browsers run: their slots' locks, every slot's cookies and the
// compatibility engine's icon database. No box of the dialog deletes these files.
QStringList LiveFiles()
{
    return {QStringLiteral("profile.lock"), QStringLiteral("profile-2.lock"),
            QStringLiteral("ie_cookies.txt"), QStringLiteral("ie_cookies-2.txt"),
            QStringLiteral("WebpageIcons.db")};
}
} // namespace

void TestClearTraces::init()
{
    m_db = std::make_unique<TDb>();
    // Each test function and each data row opens a new copy, so earlier deletions do not carry
    // over.
    QVERIFY(m_db->Open(m_env.freshDataFile()));
    m_history = std::make_unique<THistory>(*m_db);
    m_pageLog = std::make_unique<TPageLog>(*m_db);
    m_writer = std::make_unique<TStoreWriter>();
    m_downloads = std::make_unique<TDownloadQueue>(*m_db, *m_writer, nullptr);
    // The template's rows are removed so that the counts start from known values.
    QVERIFY(m_db->Execute(QStringLiteral("DELETE FROM sb_history")));
    QVERIFY(m_db->Execute(QStringLiteral("DELETE FROM sb_download")));
    for (const char *url : {"http://a.example/", "http://b.example/"})
        QVERIFY(m_history->AddHistory({QString(), QStringLiteral("page"), QLatin1String(url), 0, false}));
    QVERIFY(m_pageLog->SavePages({QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}));
    // The finished column takes the values 0, 1 and 2; only the row with 2 counts as Running and
    // outlives the download-log step.
    for (int state : {0, 1, 2})
        QVERIFY(m_db->Execute(QStringLiteral("INSERT INTO sb_download (file_name, url, position, total_size, "
                                             "finished, create_time) VALUES ('f', ?, 0, 10, ?, 0)"),
                              {QStringLiteral("http://d.example/%1").arg(state), state}));
    // The data tag gives each row its own folder. Functions without data share "data-/", and
    // WriteOnly rewrites its files each time.
    m_folder = m_env.root() + QStringLiteral("data-%1/").arg(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(m_folder));
    for (const QString &name : Icons() + LiveFiles()) {
        QFile file(m_folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    // The test object lives for the whole run, so the counters are reset for each test.
    m_engineCache = 0;
    m_cookies = 0;
    // This checks that the setup matches kFull before any cleaning.
    QCOMPARE(Current(), kFull);
}

void TestClearTraces::cleanup()
{
    // The objects go in reverse order of creation, so the queue and the writer go before the
    // database they use.
    m_downloads.reset();
    m_writer.reset();
    m_pageLog.reset();
    m_history.reset();
    m_db.reset();
}

int TestClearTraces::Count(const QString &table, const QString &where)
{
    m_writer->Flush(); // the download records are written behind
    const auto result = m_db->Query(QStringLiteral("SELECT COUNT(*) FROM ") + table + where);
    // A failed query gives -1, which makes the comparison fail.
    return result ? int(result->FieldAsInteger(0)) : -1;
}

TTraceSet TestClearTraces::Current()
{
    QStringList files;
    QDir dir(m_folder);
    for (const QString &name : Icons())
        if (dir.exists(name))
            files << name;
    // Running is a second count on sb_download, limited by the WHERE clause.
    return {Count(QStringLiteral("sb_history")),
            Count(QStringLiteral("sb_page_log")),
            Count(QStringLiteral("sb_download")),
            Count(QStringLiteral("sb_download"), QStringLiteral(" WHERE finished = 2")),
            int(files.size()),
            m_engineCache,
            m_cookies};
}

TTraceTargets TestClearTraces::Targets()
{
    TTraceTargets targets;
    targets.ClearHistory = [this] { m_history->ClearHistory(); };
    targets.ClearPages = [this] { m_pageLog->ClearPages(); };
    targets.ClearDownloadRecords = [this] { m_downloads->ClearRecords(); };
    targets.ClearEngineCache = [this] { ++m_engineCache; };
    targets.ClearCookiesAndSiteData = [this] { ++m_cookies; };
    // Page icons are deleted from this folder; the live files next to them must stay.
    targets.IconFolder = m_folder;
    return targets;
}

void TestClearTraces::eachStepAlone_data()
{
    QTest::addColumn<TTraceChoice>("choice");
    QTest::addColumn<TTraceSet>("left");
    // All five boxes are off; TTraceChoice() with its defaults gives the last row.
    const TTraceChoice none{false, false, false, false, false};
    TTraceChoice choice = none;
    QTest::newRow("nothing") << none << kFull;
    choice = none;
    choice.BrowserPage = true;
    QTest::newRow("history and pages") << choice << TTraceSet{0, 0, 3, 1, 2, 0, 0};
    choice = none;
    choice.DownloadLog = true;
    // Of the three download rows, only the running one stays.
    QTest::newRow("download records keep running ones") << choice << TTraceSet{2, 2, 1, 1, 2, 0, 0};
    choice = none;
    choice.Cache = true;
    // The cache box deletes both icons and calls the engine cache once.
    QTest::newRow("cache and page icons") << choice << TTraceSet{2, 2, 3, 1, 0, 1, 0};
    choice = none;
    choice.AddressHistory = true;
    // The address list empties sb_history only; the two pages stay.
    QTest::newRow("address list") << choice << TTraceSet{0, 2, 3, 1, 2, 0, 0};
    choice = none;
    choice.Cookie = true;
    QTest::newRow("cookies and site data") << choice << TTraceSet{2, 2, 3, 1, 2, 0, 1};
    // The defaults clear history, pages, finished downloads, icons and the engine cache, but not
    // the cookies.
    QTest::newRow("defaults") << TTraceChoice() << TTraceSet{0, 0, 1, 1, 0, 1, 0};
}

void TestClearTraces::eachStepAlone()
{
    QFETCH(TTraceChoice, choice);
    QFETCH(TTraceSet, left);
    // stop is never set, so a completed run returns true.
    const std::atomic<bool> stop{false};
    QVERIFY(CleanTraces(choice, Targets(), stop));
    QCOMPARE(Current(), left);
    // Whatever the choice, locks, cookie files and the icon database must survive.
    for (const QString &live : LiveFiles())
        QVERIFY2(QFileInfo::exists(m_folder + live), qPrintable(live));
}

// A stop during a step ends the run before the next step and before the next file.
void TestClearTraces::stopEndsTheRun()
{
    std::atomic<bool> stop{false};
    TTraceTargets targets = Targets();
    // Setting stop inside the pages step lets the step finish and ends the run before the
    // downloads step.
    targets.ClearPages = [this, &stop] {
        m_pageLog->ClearPages();
        stop = true;
    };
    // With all five boxes chosen, only history and pages are cleared; the three download rows and
    // both icons stay.
    QVERIFY(!CleanTraces(TTraceChoice{true, true, true, true, true}, targets, stop));
    QCOMPARE(Current(), (TTraceSet{0, 0, 3, 1, 2, 0, 0}));

    // Set while files go, it leaves the rest of them.
    std::atomic<bool> stopFiles{false};
    targets = Targets();
    // stop is set in the engine-cache step, and the expected counts show that no icon is deleted
    // and the cookie step never runs.
    targets.ClearEngineCache = [&stopFiles] { stopFiles = true; };
    QVERIFY(!CleanTraces(TTraceChoice{false, false, true, false, true}, targets, stopFiles));
    QCOMPARE(Current().Files, 2);
    QCOMPARE(Current().Cookies, 0);
}

void TestClearTraces::dialogClosesWhenDone()
{
    TConfig config(*m_db);
    TFormClearCache dialog(nullptr, config, Targets());
    QVERIFY(dialog.bsSkinCheckRadioBoxBrowserPage->isChecked() &&
            !dialog.bsSkinCheckRadioBoxCookie->isChecked());
    // Every box except the exit box is unchecked, so Clear removes nothing. The exit box is left
    // alone because its state is stored.
    for (QCheckBox *box : dialog.PanelControl->findChildren<QCheckBox *>())
        if (box != dialog.bsSkinCheckRadioBoxExitClearCache)
            box->setChecked(false);
    // A zero-delay shot runs the click inside exec's event loop; a click before exec would come
    // before the loop starts.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.bsSkinButtonClear->click(); });
    // After its run, the dialog accepts itself.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(dialog.Done());
    QCOMPARE(Current(), kFull);
}

// Closing while the worker runs asks first: No keeps cleaning, Yes stops before the next step.
void TestClearTraces::closingDuringARunAsks()
{
    TConfig config(*m_db);
    std::atomic<bool> inStep{false};
    TTraceTargets targets = Targets();
    // A step that lasts until the dialog stops its worker; the stop is seen after it.
    targets.ClearPages = [&] {
        m_pageLog->ClearPages();
        inStep = true;
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(1);
    };
    TFormClearCache dialog(nullptr, config, targets);
    QStringList asked;
    // The watch reads answer each time a box appears; it is set to Yes before the second close.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Polling every 20 ms finds the box that close() opens, which blocks close() until it is
    // answered.
    ModalWatch watch(20, [&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked << box->text();
            box->button(answer)->click();
        }
    });
    dialog.show();
    dialog.bsSkinButtonClear->click();
    // During a run the choices are disabled and the loading panel is shown.
    QVERIFY(!dialog.PanelControl->isEnabled() && dialog.PanelLoading->isVisible());
    QTRY_VERIFY(inStep);
    // The first close is answered No: the dialog stays open and the step keeps running.
    dialog.close();
    QCOMPARE(asked, QStringList{QStringLiteral("清理未完成，确定要停止吗？")});
    QVERIFY(dialog.isVisible());
    answer = QMessageBox::Yes;
    // Answering Yes interrupts the worker; ClearPages then returns, and no later step runs.
    dialog.close();
    QCOMPARE(asked.size(), 2);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Current(), (TTraceSet{0, 0, 3, 1, 2, 0, 0}));
}

void TestClearTraces::exitBoxIsStored()
{
    TConfig config(*m_db);
    // Setting 14 is preset to "1", so the dialog opens with the exit box checked.
    QVERIFY(config.WriteSetting(14, QStringLiteral("1")));
    {
        TFormClearCache dialog(nullptr, config, Targets());
        QVERIFY(dialog.bsSkinCheckRadioBoxExitClearCache->isChecked());
        dialog.bsSkinCheckRadioBoxExitClearCache->setChecked(false);
        // Unchecking the box writes "0" at once, before the dialog closes.
        QCOMPARE(config.ReadSetting(14), QStringLiteral("0"));
    }
    // A new dialog reads the stored value back.
    TFormClearCache again(nullptr, config, Targets());
    QVERIFY(!again.bsSkinCheckRadioBoxExitClearCache->isChecked());
}

QTEST_MAIN(TestClearTraces)
#include "test_clear_traces.moc"
