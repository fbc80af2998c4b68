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
#include <QTimer>

namespace
{

int CountEntries(const char *folder)
{
    return QDir(QLatin1String(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

qint64 DataVersion(TDb &reader)
{
    const auto table = reader.Query(QStringLiteral("PRAGMA data_version"));
    return table ? table->FieldAsInteger(0) : -1;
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
    TDb reader;
    QVERIFY(reader.Open(ProgramFolder + QStringLiteral("dat/data.dat")));
    const qint64 version = DataVersion(reader);
    qint64 changes = 0;
    qint64 lastVersion = version;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = DataVersion(reader);
        if (now != lastVersion)
            ++changes;
        lastVersion = now;
    });
    watch.start(50);

    form.OpenInNewTab(server.url("restless.html"), KernelChromium);
    TBrowserTab *tab = form.FindTab(form.TabIdCounter);
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(tab->Sheet->Caption.startsWith(QLatin1Char('T')), 20000);
    QTest::qWait(6000);
    watch.stop();

    // Still answering, with no thread or descriptor per change.
    const QString caption = tab->Sheet->Caption;
    QTRY_VERIFY(tab->Sheet->Caption != caption);
    QVERIFY2(CountEntries("/proc/self/task") - threads < 20, "threads grow with the changes");
    QVERIFY2(CountEntries("/proc/self/fd") - files < 20, "descriptors grow with the changes");
    // About 300 changes of address and title; a handful of transactions a second.
    QVERIFY2(changes <= 20, qPrintable(QStringLiteral("%1 commits in 6 s").arg(changes)));
    form.close();
}

LUMETTA_ENGINE_TEST_MAIN(RestlessPageTest)
#include "restless_page_test.moc"
