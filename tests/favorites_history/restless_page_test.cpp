// A page that changes its address and title every 20 ms in a real Chromium tab: the browser
// keeps working, starts no thread or file per change, and writes history and the page log a
// few times a second at most, in the background.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/tab_sheet.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/engine_test_main.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

namespace
{

int CountEntries(const char *folder)
{
    return QDir(QLatin1String(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// The file change counter of an SQLite file's header: one more for every committed write.
qint64 CommitCount(const QString &dataFile)
{
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return -1;
    const QByteArray counter = file.read(4);
    return counter.size() == 4 ? qFromBigEndian<quint32>(counter.constData()) : -1;
}

// The number of changes the page has made, from its title "T<n>"; -1 before the first.
int ChangesMade(const TBrowserTab &tab)
{
    const QString &caption = tab.Sheet->Caption;
    bool ok = false;
    const int changes = caption.startsWith(QLatin1Char('T')) ? caption.mid(1).toInt(&ok) : -1;
    return ok ? changes : -1;
}

} // namespace

class RestlessPageTest : public QObject
{
    Q_OBJECT
private slots:
    void pageChangingEvery20msIsHarmless();
};

void RestlessPageTest::pageChangingEvery20msIsHarmless()
{
    TestSite site;
    QVERIFY(site.write("restless.html",
                       "<html><head><title>0</title></head><body><script>"
                       "var n = 0; setInterval(function () { n++;"
                       " history.replaceState(null, '', '?n=' + n); document.title = 'T' + n;"
                       " }, 20);</script></body></html>"));
    LocalHttpServer server(site.path());
    QVERIFY(server.isRunning());
    MainWindowFixture fixture({{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("1")}});
    QVERIFY(fixture.start());
    TFormMain &form = *fixture.form;

    const int threads = CountEntries("/proc/self/task");
    const int files = CountEntries("/proc/self/fd");
    const QString dataFile = ProgramFolder + QStringLiteral("dat/data.dat");

    form.OpenInNewTab(server.url("restless.html"), KernelChromium);
    TBrowserTab *tab = form.FindTab(form.TabIdCounter);
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(ChangesMade(*tab) >= 0, 20000);
    const int firstChange = ChangesMade(*tab);
    const qint64 firstCommit = CommitCount(dataFile);
    QVERIFY(firstCommit >= 0);
    QElapsedTimer watched;
    watched.start();
    // 250 changes of address and title reach the window.
    QTRY_VERIFY_WITH_TIMEOUT(ChangesMade(*tab) >= firstChange + 250, 120000);
    const qint64 commits = CommitCount(dataFile) - firstCommit;
    const qint64 seconds = watched.elapsed() / 1000 + 1;

    // Still answering, with no thread or descriptor per change.
    const QString caption = tab->Sheet->Caption;
    QTRY_VERIFY(tab->Sheet->Caption != caption);
    const int moreThreads = CountEntries("/proc/self/task") - threads;
    const int moreFiles = CountEntries("/proc/self/fd") - files;
    QVERIFY2(moreThreads < 20, qPrintable(QStringLiteral("%1 more threads").arg(moreThreads)));
    QVERIFY2(moreFiles < 20, qPrintable(QStringLiteral("%1 more descriptors").arg(moreFiles)));
    // History and the page log are each written at most about once a second, however often
    // the page changes; a slower machine only gives them more seconds.
    QVERIFY2(commits <= 3 * seconds + 3,
             qPrintable(QStringLiteral("%1 commits in %2 s for 250 changes").arg(commits).arg(seconds)));
    form.close();
}

LUMETTA_ENGINE_TEST_MAIN(RestlessPageTest)
#include "restless_page_test.moc"
