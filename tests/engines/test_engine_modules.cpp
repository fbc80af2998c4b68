// The real browser maps the Chromium engine's libraries only once a Chromium page is needed:
// started on a host stored for the compatibility engine it never maps them, and a new tab
// (Ctrl+T, a Chromium tab) does. Without one engine's module it shows pages in the other engine
// and says why.
#include "browser/engines/domain_kernel.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "tests/support/local_http_server.h"
#include "tests/support/process_tree.h"
#include "tests/support/test_env.h"
#include "tests/support/test_site.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace
{
bool Maps(qint64 pid, const char *library)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool MapsChromium(qint64 pid)
{
    return Maps(pid, "libQt5WebEngineCore");
}

// A Mesa driver (the display's software rasterizer here), mapped with the first OpenGL window.
bool MapsGlDriver(qint64 pid)
{
    return Maps(pid, "_dri.so");
}

bool IconAskedFor(const LocalHttpServer &server)
{
    const QList<QJsonObject> requests = server.requests();
    return std::any_of(requests.begin(), requests.end(), [](const QJsonObject &request) {
        return request.value(QStringLiteral("path")).toString() == QLatin1String("/favicon.ico");
    });
}

int PageRequests(const LocalHttpServer &server, bool byChromium)
{
    int count = 0;
    for (const QJsonObject &request : server.requests()) {
        const QString agent = LocalHttpServer::userAgent(request);
        count += request.value(QStringLiteral("path")).toString() == QLatin1String("/page.html") &&
                 agent.contains(QLatin1String("QtWebEngine")) == byChromium;
    }
    return count;
}

QString XdotoolOutput(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(10000);
    return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
}

// The visible windows of the browser, once it shows at least `atLeast` of them or has ended (a
// browser that could not start shows none).
QStringList Windows(const QProcess &browser, int atLeast)
{
    const qint64 pid = browser.processId();
    QStringList windows;
    const bool settled = QTest::qWaitFor(
        [&] {
            windows = XdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(pid)})
                          .split('\n', Qt::SkipEmptyParts);
            return windows.size() >= atLeast || browser.state() != QProcess::Running;
        },
        60000);
    if (!settled)
        qWarning("the browser showed %d of %d windows within 60 s", int(windows.size()), atLeast);
    return windows;
}
} // namespace

class TestEngineModules : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void compatibilityPageLeavesChromiumUnmapped();
    void chromiumStartLeavesTheCompatibilityEngineAlone();
    void withoutAnEngineModulePagesOpenInTheOther_data();
    void withoutAnEngineModulePagesOpenInTheOther();
    void sandboxThatCannotStartGivesWayToTheBareProgram();

private:
    // Pelvane1 copied into a program folder of its own (beside the engines' modules but
    // `missingModule`) and started on `url`; `compatibilityHost` stores its host for the
    // compatibility engine; `brokenSandbox` puts a bubblewrap there that fails as it does on a
    // kernel without user namespaces.
    bool StartBrowser(const QString &url, bool compatibilityHost, const char *missingModule = nullptr,
                      bool brokenSandbox = false);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestSite> m_site;
    std::unique_ptr<LocalHttpServer> m_server;
    QProcess m_browser;
};

void TestEngineModules::init()
{
    m_env = std::make_unique<TestEnv>();
    m_site = std::make_unique<TestSite>();
    QVERIFY(m_site->write(QStringLiteral("page.html"),
                          "<html><head><title>Old site</title></head><body>old site</body></html>"));
    m_server = std::make_unique<LocalHttpServer>(m_site->path());
    QVERIFY(m_server->isRunning());
    m_browser.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
}

void TestEngineModules::cleanup()
{
    m_browser.terminate();
    if (!m_browser.waitForFinished(20000))
        m_browser.kill();
    m_browser.waitForFinished();
    m_server.reset();
}

bool TestEngineModules::StartBrowser(const QString &url, bool compatibilityHost, const char *missingModule,
                                     bool brokenSandbox)
{
    const QString program = m_env->freshProgramFolder();
    if (brokenSandbox) {
        QFile bubblewrap(program + QStringLiteral("bwrap"));
        if (!bubblewrap.open(QIODevice::WriteOnly) ||
            bubblewrap.write(
                "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n") < 0)
            return false;
        bubblewrap.close();
        bubblewrap.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (missingModule)
        QFile::remove(program + QLatin1String(missingModule));
    if (!QFile::copy(QStringLiteral(LUMETTA_BUILD_DIR "/Pelvane1"), program + QStringLiteral("Pelvane1")))
        return false;
    // Without a module beside it, the copy must not find the build tree's either; the sound
    // module is not needed here.
    if (missingModule &&
        QProcess::execute(QStringLiteral("patchelf"),
                          {QStringLiteral("--remove-rpath"), program + QStringLiteral("Pelvane1")}) != 0)
        return false;
    {
        TDb db;
        if (!db.Open(program + QStringLiteral("dat/data.dat")))
            return false;
        TConfig config(db);
        config.WriteSetting(3, QString());
        config.WriteSetting(13, QStringLiteral("0"));
        if (compatibilityHost)
            TDomainKernel(db).StoreKernel(url, KernelIe);
    }
    m_browser.setProcessChannelMode(QProcess::ForwardedChannels);
    m_browser.start(program + QStringLiteral("Pelvane1"), {url});
    return m_browser.waitForStarted();
}

void TestEngineModules::compatibilityPageLeavesChromiumUnmapped()
{
    // With the display's OpenGL, which the other tests go without.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    m_browser.setProcessEnvironment(environment);
    const QString url = m_server->url(QStringLiteral("page.html"));
    QVERIFY(StartBrowser(url, true));
    const qint64 pid = m_browser.processId();
    const QStringList windows = Windows(m_browser, 1);
    QVERIFY2(!windows.isEmpty(), "the browser shows no window");
    QVERIFY(QTest::qWaitFor([&] { return PageRequests(*m_server, false) > 0; }, 30000));
    // Settled: the start-up work is done before the page is asked for, and the page's icon is
    // asked for once the page is in the history, the last of its work.
    QVERIFY(QTest::qWaitFor([&] { return IconAskedFor(*m_server); }, 30000));
    QCOMPARE(PageRequests(*m_server, true), 0);
    QVERIFY(!MapsChromium(pid));
    // The compatibility engine's pages live in a process of their own.
    QVERIFY(!Maps(pid, "libQt5WebKit"));
    const qint64 host = descendantNamed(pid, QStringLiteral("PelvaneIeHost"));
    QVERIFY(host > 0);
    // Nor is the sound system mapped before a download finishes.
    QVERIFY(!Maps(pid, "libQt5Multimedia"));
    // The display offers OpenGL and the browser's windows take it; the compatibility engine's
    // pages draw in software and its process maps no driver.
    QVERIFY(MapsGlDriver(pid));
    QVERIFY(!MapsGlDriver(host));

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first()});
    // The window hands the keyboard on to the page's own window, which the compatibility engine's
    // process shows: a key pressed before would go down in one window and up in the other.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QString focus = XdotoolOutput({QStringLiteral("getwindowfocus")});
            return !focus.isEmpty() && !windows.contains(focus);
        },
        30000));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+t")});
    QVERIFY(QTest::qWaitFor([&] { return MapsChromium(pid); }, 30000));
    QCOMPARE(m_browser.state(), QProcess::Running);
}

// A Chromium page starts no compatibility process and maps none of its libraries.
void TestEngineModules::chromiumStartLeavesTheCompatibilityEngineAlone()
{
    QVERIFY(StartBrowser(m_server->url(QStringLiteral("page.html")), false));
    const qint64 pid = m_browser.processId();
    QVERIFY(!Windows(m_browser, 1).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return PageRequests(*m_server, true) > 0; }, 30000));
    QCOMPARE(PageRequests(*m_server, false), 0);
    QVERIFY(!Maps(pid, "libQt5WebKit"));
    QCOMPARE(descendantNamed(pid, QStringLiteral("PelvaneIeHost")), 0);
}

void TestEngineModules::withoutAnEngineModulePagesOpenInTheOther_data()
{
    QTest::addColumn<QString>("missingModule");
    QTest::addColumn<bool>("compatibilityHost");
    QTest::addColumn<QString>("engineLibrary"); // of the missing engine: never mapped
    QTest::newRow("no Chromium module, Chromium host")
        << "libpelvane_chromium.so" << false << "libQt5WebEngineCore";
    QTest::newRow("no compatibility engine program, compatibility host")
        << "PelvaneIeHost" << true << "libQt5WebKit";
}

// A message box says why the engine is missing. A compatibility host's page is shown by
// Chromium; the compatibility engine never shows a host not listed for it, not even in
// Chromium's stead.
void TestEngineModules::withoutAnEngineModulePagesOpenInTheOther()
{
    QFETCH(QString, missingModule);
    QFETCH(bool, compatibilityHost);
    QFETCH(QString, engineLibrary);
    QVERIFY(StartBrowser(m_server->url(QStringLiteral("page.html")), compatibilityHost,
                         qPrintable(missingModule)));
    // The box comes once the start page's tab was opened.
    QCOMPARE(Windows(m_browser, 2).size(), 2);
    if (compatibilityHost)
        QVERIFY(QTest::qWaitFor([&] { return PageRequests(*m_server, true) > 0; }, 30000));
    QCOMPARE(m_browser.state(), QProcess::Running);
    QCOMPARE(PageRequests(*m_server, false), 0);
    QVERIFY(!Maps(m_browser.processId(), qPrintable(engineLibrary)));
}

// A bubblewrap that starts but cannot bring the process up: the page is shown all the same by
// the engine's program without it, in the browser's own mount namespace, and a message says so.
void TestEngineModules::sandboxThatCannotStartGivesWayToTheBareProgram()
{
    QVERIFY(StartBrowser(m_server->url(QStringLiteral("page.html")), true, nullptr, true));
    const qint64 pid = m_browser.processId();
    QVERIFY(QTest::qWaitFor([&] { return PageRequests(*m_server, false) > 0; }, 30000));
    QCOMPARE(Windows(m_browser, 2).size(), 2);
    const qint64 host = descendantNamed(pid, QStringLiteral("PelvaneIeHost"));
    QVERIFY(host > 0);
    QCOMPARE(mountNamespaceOf(host), mountNamespaceOf(pid));
    QCOMPARE(PageRequests(*m_server, true), 0);
}

QTEST_GUILESS_MAIN(TestEngineModules)
#include "test_engine_modules.moc"
