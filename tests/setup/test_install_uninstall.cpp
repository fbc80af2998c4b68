/*
 * Exercises the setup program LUMETTA_KESTAVA as a separate process, its setup window
 * TFormInstall, TPayload and TInstallation directly, and the uninstaller TFormUninstall. The tests
 * run in declared order and share state: initTestCase makes m_parent with a sibling file, user
 * data and a mimeapps.list; installsTreeEntriesAndStartsTheInstalledBrowser installs into m_folder
 * and records m_browserDigest; the re-install test uses both, and the last test uninstalls that
 * installation and checks that what was not installed survives. The other tests work in folders of
 * their own under m_env.root(). Helpers drive the external process through xdotool and /proc, or
 * build small or damaged carriers in WriteCarrier's format.
 */
#include "common/global.h"
#include "common/platform_integration.h"
#include "common/qrn_function.h"
#include "setup/desktop_entries.h"
#include "setup/form_install.h"
#include "setup/install_manifest.h"
#include "setup/installation.h"
#include "setup/payload.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_env.h"
#include "uninstall/form_uninstall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <elf.h>
#include <sys/resource.h>

namespace
{
// SHA-256 of the file's contents, empty when it cannot be opened;
// installingAgainOverwritesCleanlyAndKeepsTheDataFile checks m_browserDigest is not empty first.
QByteArray FileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Pids of the processes whose executable is `exe`.
QList<qint64> ProcessesOf(const QString &exe)
{
    // Numeric entries of /proc are processes; the exe link's target is compared exactly, so
    // callers pass a canonical path.
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == exe)
            pids.append(pid);
    }
    return pids;
}

// The process's memory map as text, empty when unreadable; tests look in it for library paths to
// learn which copy of a library was loaded.
QString Mappings(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

// Answers every message box with OK and keeps its text.
struct MessageCatcher {
    QStringList texts;
    ModalWatch watch{50, [this](QWidget *modal) {
                         // Other modal windows are left alone.
                         if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                             texts.append(box->text());
                             // The text is copied before accept closes the box, so the code
                             // waiting on the box continues.
                             box->accept();
                         }
                     }};
};

// A carrier whose trailer is intact but whose payload is cut: `payload` bytes followed by a
// trailer naming their true size and digest, so only the extraction can find the damage.
void WriteCarrier(const QString &path, const QByteArray &payload)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(payload);
    // The trailer is "KESTAVA-PAYLOAD <size> <hex digest>", padded with spaces to 127 bytes plus a
    // newline: for a 1000-byte payload the text is 16 + 4 + 1 + 64 = 85 bytes, then 42 spaces and
    // '\n'.
    const QByteArray trailer = "KESTAVA-PAYLOAD " + QByteArray::number(payload.size()) + ' ' +
                               QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    file.write(trailer.leftJustified(127, ' ') + '\n');
}

// The environment of a Kestava run with its own temporary folder.
QProcessEnvironment SetupEnvironment(const QString &temp)
{
    // TMDIR is replaced so the launcher makes its private folder under temp, where the tests check
    // that it ends empty.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);
    return environment;
}

// Waits for the setup window of a started Kestava; its X window id and process id.
std::pair<QByteArray, qint64> SetupWindow()
{
    // --sync makes xdotool block until a window with this title exists, up to the 90 s wait.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                             QStringLiteral("--name"), QStringLiteral("Lumetta安装")});
    // An empty pair on timeout; callers check for an empty window id or a pid that is not
    // positive.
    if (!search.waitForFinished(90000))
        return {};
    // If several windows match, the first id is used.
    const QByteArray window = search.readAllStandardOutput().trimmed().split('\n').first();
    QProcess owner;
    owner.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::fromLatin1(window)});
    owner.waitForFinished(10000);
    // toLongLong gives 0 when getwindowpid printed nothing.
    return {window, owner.readAllStandardOutput().trimmed().toLongLong()};
}

// A carrier with a small payload made in `work`: an executable Pelvane1 and `noiseBytes` that do
// not compress, for what needs no real installation (unpacking the real one takes long).
QString SmallCarrier(const QString &work, int noiseBytes)
{
    const QString tree = work + QStringLiteral("tree/");
    QFile program(tree + QStringLiteral("Pelvane1"));
    QFile noise(tree + QStringLiteral("noise.bin"));
    // Random bytes, so xz cannot shrink them and the archive is about noiseBytes long.
    QByteArray bytes(noiseBytes, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->generate());
    // Any failed step returns an empty string, which callers check; mkpath runs before either file
    // is opened.
    if (!QDir().mkpath(tree) || !program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\n") < 0 ||
        !program.setPermissions(program.permissions() | QFile::ExeOwner) ||
        !noise.open(QIODevice::WriteOnly) || noise.write(bytes) != bytes.size())
        return QString();
    // Closed before tar runs, so both files are complete on disk.
    program.close();
    noise.close();
    QProcess tar;
    // Packs "." from inside the tree, so the entries are named ./Pelvane1 and ./noise.bin.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-C"), tree, QStringLiteral("-cJf"),
                                      work + QStringLiteral("payload.tar.xz"), QStringLiteral(".")});
    QFile archive(work + QStringLiteral("payload.tar.xz"));
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0 || !archive.open(QIODevice::ReadOnly))
        return QString();
    const QString carrier = work + QStringLiteral("carrier");
    // The carrier holds only the archive and its trailer, with no launcher program in front of it.
    WriteCarrier(carrier, archive.readAll());
    return carrier;
}

// A Kestava whose setup part has 4 KiB changed in its middle.
QByteArray WithDamagedSetupPart(QByteArray bytes)
{
    // The bytes are read as an ELF64 header; the end of the section header table, e_shoff +
    // e_shnum * e_shentsize, is where the setup part with its "KESTAVA-SETUP " marker is expected.
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(bytes.constData());
    const qint64 end = qint64(header->e_shoff) + qint64(header->e_shnum) * header->e_shentsize;
    if (bytes.mid(end, 14) != "KESTAVA-SETUP ")
        return QByteArray();
    // The 49 bytes after the 14-byte marker hold a size as text; the code takes the part's data to
    // begin 64 bytes after end. With end 100000 and size 2000000, middle is 100064 + 1000000 =
    // 1100064.
    const qint64 middle = end + 64 + bytes.mid(end + 14, 49).trimmed().toLongLong() / 2;
    // XOR with 0x5a changes every one of the 4096 bytes.
    for (qint64 i = middle; i < middle + 4096; ++i)
        bytes[int(i)] = char(bytes.at(int(i)) ^ 0x5a);
    return bytes;
}
} // namespace

class TestInstallUninstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setupFileRunsOnTheLibrariesItCarriesAndCleansUp();
    void endingTheSetupProgramEndsItsWindowAndCleansUp();
    void whatStopsTheWindowShowsInADialogTool_data();
    void whatStopsTheWindowShowsInADialogTool();
    void installsTreeEntriesAndStartsTheInstalledBrowser();
    void installingAgainOverwritesCleanlyAndKeepsTheDataFile();
    void damagedPayloadIsRefusedAndInstallsNothing_data();
    void damagedPayloadIsRefusedAndInstallsNothing();
    void failedExtractionLeavesTheFolderAsItWas();
    void installsThroughALinkedHomeFolder_data();
    void installsThroughALinkedHomeFolder();
    void linkInsideThePayloadIsRefused();
    void tooLittleRoomIsToldBeforeAnythingIsWritten();
    void failedWriteIsShownAndLeavesNoFolder();
    void closingWhileInstallingStopsAndLeavesNothing();
    void uninstallerRefusesAFolderThatIsNoInstallation_data();
    void uninstallerRefusesAFolderThatIsNoInstallation();
    void uninstallerRemovesWhatWasInstalledAndNothingElse();

private:
    // Runs the setup window on `carrier` into `folder` up to its end; false when it never got
    // ready or did not close.
    bool Install(const QString &carrier, const QString &folder);
    // Waits for the installed browser to show a window, checks it runs on the installed
    // runtime, then ends it.
    void CheckInstalledBrowserRunsAndStop();

    TestEnv m_env;
    // Holds keep.txt, a file not of the installation that must survive installing and
    // uninstalling.
    QString m_parent;
    // The installation folder shared by the install, re-install and uninstall tests.
    QString m_folder;
    // Digest of the installed Pelvane1, empty until the first installation test has passed.
    QByteArray m_browserDigest;
};

void TestInstallUninstall::initTestCase()
{
    QVERIFY(m_env.isValid());
    // The built launcher, whose path the build supplies.
    QVERIFY(QFileInfo(QStringLiteral(LUMETTA_KESTAVA)).isExecutable());
    m_parent = m_env.root() + QStringLiteral("apps/");
    m_folder = m_parent + QStringLiteral("Quorinza/");
    QVERIFY(QDir().mkpath(m_parent));
    // A sibling of the installation folder, checked after both re-install and uninstall.
    QFile sibling(m_parent + QStringLiteral("keep.txt"));
    QVERIFY(sibling.open(QIODevice::WriteOnly));
    sibling.write("not ours");
    sibling.close();
    // User data in the local application folder, which the uninstaller must keep.
    QVERIFY(QDir().mkpath(GetLocalAppDataFolder() + QStringLiteral("Quorinza")));
    QFile userData(GetLocalAppDataFolder() + QStringLiteral("Quorinza/favicon.ico"));
    QVERIFY(userData.open(QIODevice::WriteOnly));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The configuration location lies inside the test root, so the default browser registration
    // and mimeapps.list touch only files made here.
    QVERIFY(config.startsWith(m_env.root()) && QDir().mkpath(config));
    QFile mimeApps(config + QStringLiteral("/mimeapps.list"));
    QVERIFY(mimeApps.open(QIODevice::WriteOnly));
    // Another program's mailto choice that the uninstaller must keep.
    mimeApps.write("[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
}

void TestInstallUninstall::setupFileRunsOnTheLibrariesItCarriesAndCleansUp()
{
    const QString temp = m_env.root() + QStringLiteral("tmp");
    QVERIFY(QDir().mkpath(temp));
    QProcess setup;
    setup.setProcessEnvironment(SetupEnvironment(temp));
    setup.start(QStringLiteral(LUMETTA_KESTAVA), QStringList());
    const auto [window, pid] = SetupWindow();
    QVERIFY(!window.isEmpty());
    // The window runs from the launcher's private folder, on the Qt it carries.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // Compared with the canonical temp path, since the link target is fully resolved.
    QVERIFY2(exe.startsWith(QFileInfo(temp).canonicalFilePath() + QStringLiteral("/kestava-")),
             qPrintable(exe));
    const QString runtime = QFileInfo(exe).path() + QStringLiteral("/lib/");
    QVERIFY(Mappings(pid).contains(runtime + QStringLiteral("libQt5Core.so.5")));
    QVERIFY(Mappings(pid).contains(runtime + QStringLiteral("libQt5Widgets.so.5")));
    // No Qt from the system's library folder is mapped.
    QVERIFY(!Mappings(pid).contains(QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt5")));

    QProcess close; // the window's own close button
    // mousemove --window moves relative to the window, then button 1 is clicked there.
    close.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
                 QStringLiteral("481"), QStringLiteral("19"), QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(close.waitForFinished(10000));
    QVERIFY(setup.waitForFinished(30000));
    QCOMPARE(setup.exitCode(), 0);
    // After a normal close the launcher has removed its private folder.
    QVERIFY(QDir(temp).isEmpty());
}

void TestInstallUninstall::endingTheSetupProgramEndsItsWindowAndCleansUp()
{
    // The temporary folder is reached through a link, as on desktops that link it elsewhere.
    const QString temp = m_env.root() + QStringLiteral("tmp-ended");
    QVERIFY(QDir().mkpath(temp));
    // TMPDIR names the link; the check at the end looks at the real folder.
    QVERIFY(QFile::link(temp, m_env.root() + QStringLiteral("tmp-linked")));
    QProcess setup;
    setup.setProcessEnvironment(SetupEnvironment(m_env.root() + QStringLiteral("tmp-linked")));
    setup.start(QStringLiteral(LUMETTA_KESTAVA), QStringList());
    const qint64 window = SetupWindow().second;
    QVERIFY(window > 0);
    // On any return the window's process is killed, so a failed check leaves no process running;
    // killing a process already gone only fails.
    const auto noOrphan = qScopeGuard([window] { ::kill(static_cast<pid_t>(window), SIGKILL); });

    ::kill(static_cast<pid_t>(setup.processId()), SIGTERM);
    QVERIFY(setup.waitForFinished(30000));
    // 128 + SIGTERM is 143 on Linux.
    QCOMPARE(setup.exitCode(), 128 + SIGTERM);
    // Signal 0 only checks that the process exists; a non-zero result means it is gone.
    QVERIFY(::kill(static_cast<pid_t>(window), 0) != 0); // the window's process has ended too
    QVERIFY(QDir(temp).isEmpty());
}

void TestInstallUninstall::whatStopsTheWindowShowsInADialogTool_data()
{
    QTest::addColumn<bool>("damaged");   // the setup part is damaged
    QTest::addColumn<bool>("noDesktop"); // the window has no display to show on
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged setup part") << true << false << QStringLiteral("安装程序已损坏");
    QTest::newRow("no desktop") << false << true << QStringLiteral("安装界面意外退出");
}

void TestInstallUninstall::whatStopsTheWindowShowsInADialogTool()
{
    QFETCH(bool, damaged);
    QFETCH(bool, noDesktop);
    QFETCH(QString, message);
    // A folder per data row, so the rows do not share bin/zenity.shown or tmp.
    const QString work = m_env.root() + QStringLiteral("stopped-%1/").arg(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(work + QStringLiteral("bin")) && QDir().mkpath(work + QStringLiteral("tmp")));
    QString program = QStringLiteral(LUMETTA_KESTAVA);
    if (damaged) {
        QFile source(program);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = WithDamagedSetupPart(source.readAll());
        QVERIFY(!bytes.isEmpty());
        // The damaged bytes are run from a copy made executable, leaving the built launcher as it
        // is.
        program = work + QStringLiteral("Kestava");
        QFile copy(program);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
        copy.close();
        QVERIFY(copy.setPermissions(copy.permissions() | QFile::ExeOwner));
    }
    // The first dialog tool found: it keeps what it was asked to show.
    QFile zenity(work + QStringLiteral("bin/zenity"));
    QVERIFY(zenity.open(QIODevice::WriteOnly));
    zenity.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.shown\"\n");
    zenity.close();
    QVERIFY(zenity.setPermissions(zenity.permissions() | QFile::ExeOwner));

    QProcess setup;
    QProcessEnvironment environment = SetupEnvironment(work + QStringLiteral("tmp"));
    environment.insert(QStringLiteral("PATH"), work + QStringLiteral("bin:") + environment.value("PATH"));
    if (noDesktop) {
        // Without DISPLAY and with the xcb platform forced, the setup window cannot open.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    setup.setProcessEnvironment(environment);
    setup.start(program, QStringList());
    QVERIFY(setup.waitForFinished(90000));
    // Exit code 1, and the message appears both on standard error and in the dialog tool's
    // arguments.
    QCOMPARE(setup.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(setup.readAllStandardError()).contains(message), qPrintable(message));
    QFile shown(zenity.fileName() + QStringLiteral(".shown"));
    QVERIFY(shown.open(QIODevice::ReadOnly));
    const QString dialog = QString::fromUtf8(shown.readAll());
    QVERIFY(dialog.startsWith(QStringLiteral("--error\n")));
    QVERIFY2(dialog.contains(message), qPrintable(dialog));
    // The private folder is removed even when the window never ran.
    QVERIFY(QDir(work + QStringLiteral("tmp")).isEmpty());
}

bool TestInstallUninstall::Install(const QString &carrier, const QString &folder)
{
    TFormInstall form(carrier);
    form.show();
    // The label becomes enabled once the window has finished checking the carrier.
    if (!QTest::qWaitFor([&] { return form.LabelSetup->isEnabled(); }, 30000))
        return false;
    // An empty InstallFolder would mean no folder was proposed.
    if (form.LabelSetup->text() != QStringLiteral("一键安装") || form.InstallFolder.isEmpty())
        return false;
    // Set before the click, which starts the installation and changes the label within the click.
    form.SetInstallFolder(folder);
    QTest::mouseClick(form.LabelSetup, Qt::LeftButton);
    if (form.LabelSetup->text() != QStringLiteral("安装中") || !form.LabelPrompt->isVisible())
        return false;
    // The window hides itself when the installation ends, up to 120 s.
    return QTest::qWaitFor([&] { return !form.isVisible(); }, 120000);
}

void TestInstallUninstall::CheckInstalledBrowserRunsAndStop()
{
    // Canonical, to match the resolved /proc exe targets ProcessesOf compares.
    const QString browser = QFileInfo(m_folder + QStringLiteral("Pelvane1")).canonicalFilePath();
    QList<qint64> pids;
    // The assignment inside the lambda keeps the found pids after the wait.
    QVERIFY(QTest::qWaitFor([&] { return !(pids = ProcessesOf(browser)).isEmpty(); }, 20000));
    const qint64 pid = pids.first();
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    QVERIFY(search.waitForFinished(90000));
    QVERIFY2(!search.readAllStandardOutput().trimmed().isEmpty(), "the installed browser shows no window");
    // It runs on the installed Qt and engine runtime, not on the build machine's.
    const QString runtime = QFileInfo(m_folder).canonicalFilePath() + QStringLiteral("/lib/");
    QVERIFY(Mappings(pid).contains(runtime + QStringLiteral("libQt5Core.so.5")));
    QVERIFY(Mappings(pid).contains(runtime + QStringLiteral("libQt5WebEngineCore.so.5")));
    // A web engine process from the installed libexec shows the engine was started from the
    // installed copy.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !ProcessesOf(QFileInfo(m_folder + QStringLiteral("libexec/QtWebEngineProcess"))
                                    .canonicalFilePath())
                        .isEmpty();
        },
        30000));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Waits for the browser to end, so later tests can replace its files.
    QVERIFY(QTest::qWaitFor([&] { return ProcessesOf(browser).isEmpty(); }, 20000));
}

void TestInstallUninstall::installsTreeEntriesAndStartsTheInstalledBrowser()
{
    QVERIFY(Install(QStringLiteral(LUMETTA_KESTAVA), m_folder));

    for (const char *path :
         {"Pelvane1", "libpelvane_chromium.so", "PelvaneIeHost", "bwrap", "libpelvane_sound.so", "Rodimel",
          "dat/data.dat", "res/finished.wav", "qt.conf", "fonts/wqy-microhei.ttc",
          "fonts/wqy-microhei.copyright", "lib/libQt5Core.so.5", "lib/libQt5WebEngineCore.so.5",
          "lib/libQt5WebKit.so.5", "lib/libQt5Multimedia.so.5", "libexec/QtWebEngineProcess",
          "plugins/platforms/libqxcb.so", "resources/qtwebengine_resources.pak",
          "translations/qtwebengine_locales/zh-CN.pak"})
        QVERIFY2(QFileInfo(m_folder + QLatin1String(path)).isFile(), path);
    // The tools folder carries no files.
    QVERIFY(QDir(m_folder + QStringLiteral("tools")).isEmpty());
    // The data file is made from the template, never taken from a build tree that was used. It
    // is read from the payload: the installed browser is already running and may change its copy.
    const QString fresh = m_env.root() + QStringLiteral("fresh.dat");
    QProcess sqlite;
    // The reference database is built from the schema; -bail stops at the first error.
    sqlite.setStandardInputFile(QStringLiteral(LUMETTA_SOURCE_DIR "/browser/store/schema.sql"));
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), fresh});
    QVERIFY(sqlite.waitForFinished(60000));
    const QString shipped = m_env.root() + QStringLiteral("shipped.dat");
    QProcess unpack;
    // The trailer is the last TrailerSize bytes and its second field the payload size; head drops
    // the trailer, tail keeps the payload, xz decompresses it and tar writes ./dat/data.dat to
    // standard output. In the script $1 is the launcher and $2 the output file, "sh" filling $0;
    // --ignore-zeros lets tar read on past zero blocks to find the member.
    unpack.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("size=$(tail -c %1 \"$1\" | cut -d' ' -f2) && head -c -%1 \"$1\" | "
                        "tail -c \"$size\" | xz -dc | tar -xOf - --ignore-zeros ./dat/data.dat > \"$2\"")
             .arg(TPayload::TrailerSize),
         QStringLiteral("sh"), QStringLiteral(LUMETTA_KESTAVA), shipped});
    QVERIFY(unpack.waitForFinished(120000));
    QCOMPARE(unpack.exitCode(), 0);
    QCOMPARE(FileDigest(shipped), FileDigest(fresh));
    // The installation record lists installed files and folders.
    const std::optional<TInstallManifest> manifest = TInstallManifest::Read(m_folder);
    QVERIFY(manifest);
    QVERIFY(manifest->Files.contains(QStringLiteral("Pelvane1")));
    QVERIFY(manifest->Folders.contains(QStringLiteral("lib")));
    // No .kestava-* work folder is left behind.
    QVERIFY(
        QDir(m_folder).entryList({QStringLiteral(".kestava-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());

    const QString browser = GetShortPath(m_folder + QStringLiteral("Pelvane1"));
    // Each entry is executable and names the installation's location.
    for (const QString &entry : {DesktopLinkFile(), MenuLinkFile(), UninstallLinkFile()}) {
        QFile file(entry);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entry));
        QVERIFY(QFileInfo(entry).isExecutable());
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QFileInfo(m_folder).absolutePath()));
    }
    // Setup registered the browser as the default.
    QCOMPARE(GetDefaultBrowserProgId(), QStringLiteral("Quorinza"));

    CheckInstalledBrowserRunsAndStop();
    // Kept for the re-install test to compare against.
    m_browserDigest = FileDigest(m_folder + QStringLiteral("Pelvane1"));
}

void TestInstallUninstall::installingAgainOverwritesCleanlyAndKeepsTheDataFile()
{
    // Depends on the first installation test having passed.
    QVERIFY(!m_browserDigest.isEmpty());
    // An older installation: a changed program, a library this one no longer has, user data.
    QFile browser(m_folder + QStringLiteral("Pelvane1"));
    QVERIFY(browser.remove()); // a new file: the ended browser's threads may still hold the old one
    QVERIFY(browser.open(QIODevice::WriteOnly));
    browser.write("old program");
    browser.close();
    QFile stale(m_folder + QStringLiteral("lib/libold.so.1"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The record lists the stale library as installed, so the next installation removes it as its
    // own.
    QFile record(m_folder + TInstallManifest::FileName);
    QVERIFY(record.open(QIODevice::Append));
    record.write("F lib/libold.so.1\n");
    record.close();
    QProcess sqlite;
    // A table in the user's data file shows whether the data file survives re-installing.
    sqlite.start(QStringLiteral("sqlite3"),
                 {m_folder + QStringLiteral("dat/data.dat"), QStringLiteral("CREATE TABLE kept(x);")});
    QVERIFY(sqlite.waitForFinished(60000));
    QCOMPARE(sqlite.exitCode(), 0);

    QVERIFY(Install(QStringLiteral(LUMETTA_KESTAVA), m_folder));

    // The program is back to the digest of a fresh installation.
    QCOMPARE(FileDigest(m_folder + QStringLiteral("Pelvane1")), m_browserDigest);
    QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("lib/libold.so.1")));
    // The user's data file stays; the installed browser, already running, may write to it.
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-cmd"), QStringLiteral(".timeout 30000"),
                  m_folder + QStringLiteral("dat/data.dat"),
                  QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'kept';")});
    QVERIFY(sqlite.waitForFinished(60000));
    QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("kept"));
    // The new record no longer lists the stale library.
    QVERIFY(!TInstallManifest::Read(m_folder)->Files.contains(QStringLiteral("lib/libold.so.1")));
    QVERIFY(QFileInfo::exists(m_parent + QStringLiteral("keep.txt")));
    QVERIFY(
        QDir(m_folder).entryList({QStringLiteral(".kestava-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    CheckInstalledBrowserRunsAndStop();
}

void TestInstallUninstall::damagedPayloadIsRefusedAndInstallsNothing_data()
{
    // 1000 removes the end, trailer included; -4096 removes 4096 bytes from the middle, leaving
    // the trailer in place.
    QTest::addColumn<qint64>("cutAt"); // bytes removed from the end (negative: from the middle)
    QTest::newRow("end cut off") << qint64(1000);
    QTest::newRow("trailer kept, payload short") << qint64(-4096);
}

void TestInstallUninstall::damagedPayloadIsRefusedAndInstallsNothing()
{
    QFETCH(qint64, cutAt);
    QFile source(QStringLiteral(LUMETTA_KESTAVA));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    if (cutAt > 0)
        bytes.chop(static_cast<int>(cutAt));
    else
        bytes.remove(bytes.size() / 2, static_cast<int>(-cutAt));
    const QString carrier = m_env.root() + QStringLiteral("damaged-%1").arg(QTest::currentDataTag());
    QFile damaged(carrier);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();

    MessageCatcher messages;
    TFormInstall form(carrier);
    form.show();
    // Waits until the window leaves its waiting label, whatever it turns to.
    QVERIFY(QTest::qWaitFor([&] { return form.LabelSetup->text() != QStringLiteral("请稍候"); }, 30000));
    QCOMPARE(form.LabelSetup->text(), QStringLiteral("无法安装"));
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000));
    QVERIFY(messages.texts.first().contains(QStringLiteral("安装程序已损坏")));
    const QString folder = m_env.root() + QStringLiteral("never/");
    form.SetInstallFolder(folder);
    // An installation starts within the click (the label turns to "安装中"): none did.
    QTest::mouseClick(form.LabelSetup, Qt::LeftButton);
    QCOMPARE(form.LabelSetup->text(), QStringLiteral("无法安装"));
    // The folder was never created.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestInstallUninstall::failedExtractionLeavesTheFolderAsItWas()
{
    // Some files are written before the archive ends.
    const QString whole = SmallCarrier(m_env.root() + QStringLiteral("half-source/"), 1 << 20);
    QVERIFY(!whole.isEmpty());
    QFile source(whole);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The trailer's second space-separated field is the payload size; the payload sits just before
    // the trailer.
    source.seek(source.size() - TPayload::TrailerSize);
    const qint64 size = source.read(TPayload::TrailerSize).split(' ').at(1).toLongLong();
    source.seek(source.size() - TPayload::TrailerSize - size);
    // The first half of the archive with a trailer that matches it: only extraction can tell.
    const QString carrier = m_env.root() + QStringLiteral("half-payload");
    // The first half of the archive, with a trailer naming that half's size and digest, so the
    // check passes.
    WriteCarrier(carrier, source.read(size / 2));
    const QString folder = m_env.root() + QStringLiteral("half/");
    // The folder already exists and is empty, so afterwards it must still exist and still be
    // empty.
    QVERIFY(QDir().mkpath(folder));

    MessageCatcher messages;
    TFormInstall form(carrier);
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return form.LabelSetup->isEnabled(); }, 30000));
    form.SetInstallFolder(folder);
    QTest::mouseClick(form.LabelSetup, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 120000));
    QVERIFY(messages.texts.first().contains(QStringLiteral("解压安装文件失败")));
    QVERIFY(QTest::qWaitFor([&] { return form.LabelSetup->isEnabled(); }, 5000));
    // The button returns to its ready label and the window stays open for another attempt.
    QCOMPARE(form.LabelSetup->text(), QStringLiteral("一键安装"));
    QVERIFY(form.isVisible());
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestInstallUninstall::installsThroughALinkedHomeFolder_data()
{
    QTest::addColumn<QString>("linked"); // the link, relative to the test's root
    QTest::addColumn<QString>("real");   // the folder it names
    QTest::addColumn<QString>("below");  // the installation folder below the link
    // real-home is linked as linked-home, and the installation goes below the link.
    QTest::newRow("linked home") << "linked-home"
                                 << "real-home"
                                 << ".local/opt/Quorinza/";
    // Only home/.local is a link; its parent home is made by mkpath below.
    QTest::newRow("linked .local") << "home/.local"
                                   << "real-local"
                                   << "opt/Quorinza/";
}

void TestInstallUninstall::installsThroughALinkedHomeFolder()
{
    QFETCH(QString, linked);
    QFETCH(QString, real);
    QFETCH(QString, below);
    const QString root = m_env.root() + QStringLiteral("links-%1/").arg(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(root + real));
    QVERIFY(QDir().mkpath(QFileInfo(root + linked).path()));
    QVERIFY(QFile::link(root + real, root + linked));

    const QString carrier = SmallCarrier(root + QStringLiteral("payload/"), 0);
    QVERIFY(!carrier.isEmpty());
    TPayload payload(carrier);
    QString error;
    QVERIFY2(payload.Check(&error), qPrintable(error));
    // The folder is given through the link; Folder() reports it resolved:
    // root/linked-home/.local/opt/Quorinza/ becomes
    // canonical(root/real-home)/.local/opt/Quorinza/.
    TInstallation installation(root + linked + QLatin1Char('/') + below);
    QVERIFY2(installation.InstallTree(payload, &error), qPrintable(error));

    const QString installed = QFileInfo(root + real).canonicalFilePath() + QLatin1Char('/') + below;
    QCOMPARE(installation.Folder(), installed);
    QVERIFY(QFileInfo(installed + QStringLiteral("Pelvane1")).isExecutable());
    QVERIFY(TInstallManifest::Read(installed));
    // Removes the row's folders so the second row starts afresh.
    QVERIFY(QDir(root).removeRecursively());
}

void TestInstallUninstall::linkInsideThePayloadIsRefused()
{
    // A payload whose first entry links to a folder outside, and whose second is written
    // through that link.
    const QString work = m_env.root() + QStringLiteral("evil/");
    const QString outside = m_env.root() + QStringLiteral("outside/");
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(outside));
    // lib is a link to outside.
    QVERIFY(QFile::link(outside, work + QStringLiteral("lib")));
    QFile planted(work + QStringLiteral("planted"));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("written through a link");
    planted.close();
    QProcess tar;
    tar.setWorkingDirectory(work);
    // The first tar stores lib as a link entry; the second appends planted renamed to lib/planted;
    // xz then makes payload.tar.xz.
    tar.start(QStringLiteral("sh"),
              {QStringLiteral("-c"),
               QStringLiteral("tar -cf payload.tar lib && tar --transform s,^planted,lib/planted, "
                              "-rf payload.tar planted && xz payload.tar")});
    QVERIFY(tar.waitForFinished(30000));
    QCOMPARE(tar.exitCode(), 0);
    QFile archive(work + QStringLiteral("payload.tar.xz"));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    const QString carrier = m_env.root() + QStringLiteral("evil-carrier");
    WriteCarrier(carrier, archive.readAll());

    TPayload payload(carrier);
    QString error;
    QVERIFY2(payload.Check(&error), qPrintable(error));
    const QString folder = m_env.root() + QStringLiteral("evil-install/");
    TInstallation installation(folder);
    // The installation is refused with an error message.
    QVERIFY(!installation.InstallTree(payload, &error));
    QVERIFY(!error.isEmpty());
    // Nothing was written through the link, and no lib was made in the folder.
    QVERIFY(!QFileInfo::exists(outside + QStringLiteral("planted")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("lib")));
}

void TestInstallUninstall::tooLittleRoomIsToldBeforeAnythingIsWritten()
{
    TPayload payload(QStringLiteral(LUMETTA_KESTAVA));
    QString error;
    QVERIFY2(payload.Check(&error), qPrintable(error));
    // The unpacked tree is larger than the compressed carrier.
    QVERIFY(payload.UnpackedSize() > QFileInfo(QStringLiteral(LUMETTA_KESTAVA)).size());
    const QString parent = m_env.root() + QStringLiteral("small-disk/");
    QVERIFY(QDir().mkpath(parent));
    // 10 MiB of reported free space, less than the unpacked size.
    constexpr qint64 Free = qint64(10) << 20;
    QString asked;
    // The second argument reports free space; it records the folder asked about and returns Free.
    TInstallation installation(parent + QStringLiteral("opt/Quorinza/"), [&](const QString &folder) {
        asked = folder;
        return Free;
    });
    QVERIFY(!installation.InstallTree(payload, &error));
    // It is asked about the target folder itself, though that folder does not exist yet.
    QCOMPARE(asked, parent + QStringLiteral("opt/Quorinza/"));
    QVERIFY2(error.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(error));
    // The message names both sizes as FormatSize writes them.
    QVERIFY2(error.contains(FormatSize(payload.UnpackedSize())) && error.contains(FormatSize(Free)),
             qPrintable(error));
    // The check came before any file or folder was made.
    QVERIFY(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // The free space of a folder not made yet is that of its nearest existing parent.
    QVERIFY(TInstallation::DiskFreeBytes(parent + QStringLiteral("opt/Quorinza/")) > 0);
}

void TestInstallUninstall::failedWriteIsShownAndLeavesNoFolder()
{
    const QString parent = m_env.root() + QStringLiteral("write-fails/");
    QVERIFY(QDir().mkpath(parent));
    MessageCatcher messages;
    TFormInstall form(QStringLiteral(LUMETTA_KESTAVA));
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return form.LabelSetup->isEnabled(); }, 30000));
    form.SetInstallFolder(parent + QStringLiteral("opt/Quorinza/"));
    // Files may grow to 1 MiB only: the first large library of the tree cannot be written,
    // as on a disk that fills up while setup writes.
    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The old limit is restored on every return.
    const auto restore = qScopeGuard([&saved] { setrlimit(RLIMIT_FSIZE, &saved); });
    // Ignoring SIGXFSZ makes a write over the limit fail instead of killing the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft limit of 1 MiB; the hard limit is kept so the restore can raise it again.
    const rlimit small = {rlim_t(1) << 20, saved.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    QTest::mouseClick(form.LabelSetup, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 120000));
    // The message starts with the extraction failure and the write that failed.
    QVERIFY2(messages.texts.first().startsWith(QStringLiteral("解压安装文件失败：无法写入")),
             qPrintable(messages.texts.first()));
    QVERIFY(QTest::qWaitFor([&] { return form.LabelSetup->isEnabled(); }, 5000));
    QVERIFY(form.isVisible());
    // The folder made for the installation is removed again.
    QVERIFY(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestInstallUninstall::closingWhileInstallingStopsAndLeavesNothing()
{
    const QString parent = m_env.root() + QStringLiteral("closed/");
    QVERIFY(QDir().mkpath(parent));
    // Held in a unique_ptr so it can be destroyed before the last check.
    auto form = std::make_unique<TFormInstall>(QStringLiteral(LUMETTA_KESTAVA));
    form->show();
    QVERIFY(QTest::qWaitFor([&] { return form->LabelSetup->isEnabled(); }, 30000));
    form->SetInstallFolder(parent + QStringLiteral("opt/Quorinza/"));
    QTest::mouseClick(form->LabelSetup, Qt::LeftButton);
    // The extraction has begun.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // A hidden .kestava-* folder inside the target shows that extraction is under way.
            return !QDir(parent + QStringLiteral("opt/Quorinza"))
                        .entryList({QStringLiteral(".kestava-*")}, QDir::Dirs | QDir::Hidden)
                        .isEmpty();
        },
        30000));

    form->SpeedButtonClose->click();
    QVERIFY(form->isVisible()); // it waits for the work to stop
    QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, 60000));
    // Destroyed before checking, so whatever the form does on destruction has finished.
    form.reset();
    QVERIFY(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestInstallUninstall::uninstallerRefusesAFolderThatIsNoInstallation_data()
{
    // Empty means no record file is written.
    QTest::addColumn<QByteArray>("record"); // contents of the installation record; empty: none
    QTest::newRow("no record") << QByteArray();
    // A record that names ../keep.txt, outside the folder.
    QTest::newRow("record reaching outside") << QByteArray("Lumetta installation 1\nF Pelvane1\nF Rodimel\n"
                                                           "F ../keep.txt\n");
    // A record that lists none of the installation's own files.
    QTest::newRow("record of something else") << QByteArray("Lumetta installation 1\nF notes.txt\n");
}

void TestInstallUninstall::uninstallerRefusesAFolderThatIsNoInstallation()
{
    QFETCH(QByteArray, record);
    // A home-like folder with a copy of the uninstaller in it.
    const QString folder = m_env.root() + QStringLiteral("home-copy-%1/").arg(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder + QStringLiteral("Documents")));
    // Files named like the installation's program and uninstaller, beside the user's own files.
    for (const char *name : {"Rodimel", "Pelvane1", "notes.txt", "Documents/letter.txt"}) {
        QFile file(folder + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (!record.isEmpty()) {
        QFile file(folder + TInstallManifest::FileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record);
    }
    // Listing taken before the click, to prove nothing changed.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    MessageCatcher messages;
    TFormUninstall form(folder);
    form.show();
    QTest::mouseClick(form.SpeedButtonUnInstall, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000));
    QVERIFY(messages.texts.first().contains(QStringLiteral("不是Lumetta的安装目录")));
    // A removal starts within the click (the prompt changes and its worker begins): none did, so
    // nothing can remove files later.
    QVERIFY(form.LabelPrompt->text() != QStringLiteral("正在卸载Lumetta请勿关闭！"));
    // Every entry, the record included, is still there.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("Documents/letter.txt")));
    QVERIFY(QFileInfo::exists(m_parent + QStringLiteral("keep.txt")));
    // The uninstall button stays enabled.
    QVERIFY(form.SpeedButtonUnInstall->isEnabled());
}

void TestInstallUninstall::uninstallerRemovesWhatWasInstalledAndNothingElse()
{
    // Depends on the installation made by the earlier tests.
    QVERIFY(TInstallManifest::Read(m_folder));
    // What the browser writes into its own folder while it runs goes with it.
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("cache/Cache")));

    TFormUninstall form(m_folder);
    form.show();
    QTest::mouseClick(form.SpeedButtonUnInstall, Qt::LeftButton);
    // The prompt changes within the click, when the removal starts.
    QCOMPARE(form.LabelPrompt->text(), QStringLiteral("正在卸载Lumetta请勿关闭！"));
    // Closed at once, the window still finishes the removal before it goes.
    form.SpeedButtonClose->click();
    QVERIFY(form.isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 30000));
    QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("Pelvane1")));
    // The folder itself may go a little after the window does.
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(m_folder); }, 15000));

    for (const QString &entry : {DesktopLinkFile(), MenuLinkFile(), UninstallLinkFile(), StartMenuFolder()})
        QVERIFY2(!QFileInfo::exists(entry), qPrintable(entry));
    QVERIFY(QFileInfo::exists(m_parent + QStringLiteral("keep.txt")));
    QVERIFY(QFileInfo::exists(GetLocalAppDataFolder() + QStringLiteral("Quorinza/favicon.ico")));
    // The registration the setup program made goes with the browser; the user's other
    // choices stay.
    QCOMPARE(GetDefaultBrowserProgId(), QString());
    QVERIFY(!QFileInfo::exists(GetProgramsFolder() + QStringLiteral("Quorinza.desktop")));
    QFile mimeApps(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/mimeapps.list"));
    QVERIFY(mimeApps.open(QIODevice::ReadOnly));
    const QByteArray choices = mimeApps.readAll();
    // No choice for Quorinza remains, while the other program's mailto choice stays.
    QVERIFY2(!choices.contains("Quorinza"), choices.constData());
    QVERIFY2(choices.contains("x-scheme-handler/mailto=mail.desktop"), choices.constData());
}

QTEST_MAIN(TestInstallUninstall)
#include "test_install_uninstall.moc"
