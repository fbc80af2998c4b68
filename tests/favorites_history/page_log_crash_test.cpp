// The open pages survive a crash: a browser killed with three tabs open offers exactly those
// pages, in order, at the next start. The killed browser is this test program, started again
// as a child that opens the tabs and waits to be killed.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/favorites_history/page_log.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_site.h"

#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <cstring>

namespace
{

const char *const ChildSwitch = "--open-tabs-and-wait";

QStringList loggedPages(TDb &reader)
{
    QStringList urls;
    for (const TPageInfo &page : TPageLog(reader).GetPages())
        urls.append(page.url);
    return urls;
}

// The child: a browser on the given program folder that opens the given addresses in tabs.
int RunBrowserChild(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    ProgramFolder = args.value(0);
    TDb db;
    TFormMain form(db, QString());
    form.show();
    if (!QTest::qWaitFor([&form] { return form.InitDone.load(); }, 60000))
        return 2;
    for (const QString &url : args.mid(1))
        form.OpenInNewTab(url, KernelChromium);
    return app.exec();
}

} // namespace

class PageLogCrashTest : public QObject
{
    Q_OBJECT
private slots:
    void openPagesSurviveAKill();
};

void PageLogCrashTest::openPagesSurviveAKill()
{
    TestSite site;
    for (const char *page : {"a", "b", "c"})
        QVERIFY(site.write(QStringLiteral("%1.html").arg(QLatin1String(page)),
                           QByteArray("<html><head><title>") + page + "</title></head><body></body></html>"));
    LocalHttpServer server(site.path());
    QVERIFY(server.isRunning());
    const QStringList urls{server.url("a.html"), server.url("b.html?x=1"), server.url("c.html")};

    MainWindowFixture fixture({{13, QStringLiteral("0")}, {3, QString()}, {2, QStringLiteral("0")}});
    const QString dataFile = ProgramFolder + QStringLiteral("dat/data.dat");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{ChildSwitch, ProgramFolder} + urls);
    QVERIFY(child.waitForStarted());

    TDb reader;
    QVERIFY(QTest::qWaitFor([&] { return reader.IsOpen() || reader.Open(dataFile); }, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(loggedPages(reader), urls, 90000);

    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    reader.Close();

    QVERIFY(fixture.start());
    TFormMain &form = *fixture.form;
    QVERIFY(form.PanelConfirm->isVisible());
    QCOMPARE(loggedPages(fixture.db), urls);
    form.close();
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], ChildSwitch) == 0)
        return RunBrowserChild(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PageLogCrashTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "page_log_crash_test.moc"
