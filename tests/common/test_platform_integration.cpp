#include "common/platform_integration.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace
{

QString ConfigHome()
{
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QLatin1Char('/');
}

QString MimeAppsPath()
{
    return ConfigHome() + QStringLiteral("mimeapps.list");
}

QString DesktopEntryPath()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/applications/Quorinza.desktop");
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

class TestPlatformIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultBrowserProgId_data();
    void defaultBrowserProgId();
    void registerKeepsEveryOtherLine();
    void registerCreatesMissingFileAndIsRepeatable();
    void registerAddsSectionAfterOtherSections();
    void desktopEntryStartsTheProgram_data();
    void desktopEntryStartsTheProgram();
    void unregisterRemovesOnlyOurRegistration_data();
    void unregisterRemovesOnlyOurRegistration();
    void browserEmulationValue();

private:
    TestEnv m_env;
};

void TestPlatformIntegration::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY(MimeAppsPath().startsWith(m_env.root()));
}

void TestPlatformIntegration::init()
{
    QFile::remove(MimeAppsPath());
    QFile::remove(DesktopEntryPath());
}

void TestPlatformIntegration::defaultBrowserProgId_data()
{
    QTest::addColumn<QString>("mimeApps");
    QTest::addColumn<QString>("progId");
    QTest::newRow("no file") << QString() << "";
    QTest::newRow("this program") << "[Default Applications]\nx-scheme-handler/http=Quorinza.desktop\n"
                                  << "Quorinza";
    QTest::newRow("another browser")
        << "[Default Applications]\ntext/html=a.desktop\nx-scheme-handler/http=firefox-esr.desktop\n"
        << "firefox-esr";
    QTest::newRow("list of ids, blanks around")
        << "[Default Applications]\n x-scheme-handler/http = b.desktop;c.desktop;\n"
        << "b";
    QTest::newRow("only https set") << "[Default Applications]\nx-scheme-handler/https=Quorinza.desktop\n"
                                    << "";
    QTest::newRow("only an added association")
        << "[Added Associations]\nx-scheme-handler/http=Quorinza.desktop;\n[Default Applications]\n"
        << "";
    QTest::newRow("commented out") << "[Default Applications]\n#x-scheme-handler/http=Quorinza.desktop\n"
                                   << "";
}

void TestPlatformIntegration::defaultBrowserProgId()
{
    QFETCH(QString, mimeApps);
    QFETCH(QString, progId);
    if (!mimeApps.isNull())
        QVERIFY(WriteText(MimeAppsPath(), mimeApps));
    QCOMPARE(GetDefaultBrowserProgId(), progId);
}

void TestPlatformIntegration::registerKeepsEveryOtherLine()
{
    QVERIFY(WriteText(MimeAppsPath(), QStringLiteral("# chosen by hand\n"
                                                     "[Added Associations]\n"
                                                     "x-scheme-handler/http=other.desktop;\n"
                                                     "\n"
                                                     "[Default Applications]\n"
                                                     "text/html=other.desktop\n"
                                                     "x-scheme-handler/http=other.desktop\n"
                                                     "x-scheme-handler/mailto=mail.desktop\n"
                                                     "\n"
                                                     "[Removed Associations]\n"
                                                     "image/png=paint.desktop;\n")));
    QCOMPARE(GetDefaultBrowserProgId(), QStringLiteral("other"));

    RegisterAsDefaultBrowser(QStringLiteral("/opt/lumetta/Pelvane1"));

    QCOMPARE(GetDefaultBrowserProgId(), QStringLiteral("Quorinza"));
    QCOMPARE(ReadText(MimeAppsPath()), QStringLiteral("# chosen by hand\n"
                                                      "[Added Associations]\n"
                                                      "x-scheme-handler/http=other.desktop;\n"
                                                      "\n"
                                                      "[Default Applications]\n"
                                                      "text/html=other.desktop\n"
                                                      "x-scheme-handler/http=Quorinza.desktop\n"
                                                      "x-scheme-handler/mailto=mail.desktop\n"
                                                      "x-scheme-handler/https=Quorinza.desktop\n"
                                                      "\n"
                                                      "[Removed Associations]\n"
                                                      "image/png=paint.desktop;\n"));
}

void TestPlatformIntegration::registerCreatesMissingFileAndIsRepeatable()
{
    const QString expected = QStringLiteral("[Default Applications]\n"
                                            "x-scheme-handler/http=Quorinza.desktop\n"
                                            "x-scheme-handler/https=Quorinza.desktop\n");
    RegisterAsDefaultBrowser(QStringLiteral("/opt/lumetta/Pelvane1"));
    QCOMPARE(ReadText(MimeAppsPath()), expected);
    RegisterAsDefaultBrowser(QStringLiteral("/opt/lumetta/Pelvane1"));
    QCOMPARE(ReadText(MimeAppsPath()), expected);
    QCOMPARE(GetDefaultBrowserProgId(), QStringLiteral("Quorinza"));
}

void TestPlatformIntegration::registerAddsSectionAfterOtherSections()
{
    QVERIFY(WriteText(MimeAppsPath(), QStringLiteral("[Added Associations]\ntext/plain=edit.desktop;")));
    RegisterAsDefaultBrowser(QStringLiteral("/opt/lumetta/Pelvane1"));
    QCOMPARE(ReadText(MimeAppsPath()), QStringLiteral("[Added Associations]\n"
                                                      "text/plain=edit.desktop;\n"
                                                      "\n"
                                                      "[Default Applications]\n"
                                                      "x-scheme-handler/http=Quorinza.desktop\n"
                                                      "x-scheme-handler/https=Quorinza.desktop\n"));
}

void TestPlatformIntegration::desktopEntryStartsTheProgram_data()
{
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("execLine");
    QTest::newRow("plain path") << "/opt/lumetta/Pelvane1"
                                << "Exec=\"/opt/lumetta/Pelvane1\" %u";
    QTest::newRow("blank in a folder name") << "/home/u/My Apps/Pelvane1"
                                            << "Exec=\"/home/u/My Apps/Pelvane1\" %u";
    QTest::newRow("non-ASCII folder") << "/home/u/浏览器/Pelvane1"
                                      << "Exec=\"/home/u/浏览器/Pelvane1\" %u";
    // Inside quotes these characters take a backslash, and backslashes are doubled once more
    // in the file; a percent sign is doubled so it is not a field code.
    QTest::newRow("reserved characters") << "/opt/a$b\"c`d\\e%f/Pelvane1"
                                         << "Exec=\"/opt/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e%%f/Pelvane1\" %u";
}

void TestPlatformIntegration::desktopEntryStartsTheProgram()
{
    QFETCH(QString, exePath);
    QFETCH(QString, execLine);
    RegisterAsDefaultBrowser(exePath);
    const QStringList lines = ReadText(DesktopEntryPath()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Lumetta")));
    QVERIFY(
        lines.contains(QStringLiteral("MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;")));
    QVERIFY2(lines.contains(execLine), qPrintable(ReadText(DesktopEntryPath())));
}

void TestPlatformIntegration::unregisterRemovesOnlyOurRegistration_data()
{
    QTest::addColumn<QString>("registeredExe"); // the copy whose registration is in place
    QTest::addColumn<QString>("before");        // mimeapps.list after that registration
    QTest::addColumn<QString>("after");         // mimeapps.list once /opt/lumetta is uninstalled
    const QString others = QStringLiteral("[Added Associations]\n"
                                          "x-scheme-handler/http=other.desktop;Quorinza.desktop;\n"
                                          "\n"
                                          "[Default Applications]\n"
                                          "text/html=other.desktop\n");
    const QString ours = QStringLiteral("x-scheme-handler/http=Quorinza.desktop\n"
                                        "x-scheme-handler/mailto=mail.desktop\n"
                                        "x-scheme-handler/https=Quorinza.desktop\n");
    QTest::newRow("this installation") << "/opt/lumetta/Pelvane1" << others + ours
                                       << QStringLiteral("[Added Associations]\n"
                                                         "x-scheme-handler/http=other.desktop;\n"
                                                         "\n"
                                                         "[Default Applications]\n"
                                                         "text/html=other.desktop\n"
                                                         "x-scheme-handler/mailto=mail.desktop\n");
    QTest::newRow("another copy of the browser")
        << "/home/u/other/Pelvane1" << others + ours << others + ours;
}

void TestPlatformIntegration::unregisterRemovesOnlyOurRegistration()
{
    QFETCH(QString, registeredExe);
    QFETCH(QString, before);
    QFETCH(QString, after);
    RegisterAsDefaultBrowser(registeredExe);
    QVERIFY(WriteText(MimeAppsPath(), before));
    QCOMPARE(GetDefaultBrowserProgId(), QStringLiteral("Quorinza"));

    UnregisterAsDefaultBrowser(QStringLiteral("/opt/lumetta/Pelvane1"));

    QCOMPARE(ReadText(MimeAppsPath()), after);
    QCOMPARE(QFileInfo::exists(DesktopEntryPath()), before == after);
}

void TestPlatformIntegration::browserEmulationValue()
{
    SetBrowserEmulation(QStringLiteral("/opt/lumetta/Pelvane1"));
    const QString file = ConfigHome() + QStringLiteral("Quorinza/Pelvane1.ini");
    QVERIFY(QFile::exists(file));
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("FeatureControl/FEATURE_BROWSER_EMULATION/Pelvane1")).toInt(),
             9999);
}

QTEST_GUILESS_MAIN(TestPlatformIntegration)
#include "test_platform_integration.moc"
