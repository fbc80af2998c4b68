/*
 * Starts and talks to the separate process that runs the compatibility engine. LaunchIeProcess
 * tries the program under bubblewrap first and bare second, with a pruned environment. Adopt takes
 * the started process, writes its Start frame and replays any frames sent before the process said
 * Ready. Output is cut into frames and handled in turn: Ready, replies to the serials Call waits
 * on, questions answered through Answer, and per-view events passed to the attached proxies. A
 * frame that fails its checks ends the process, and OnEnded then tells every proxy still alive. A
 * sandboxed process that exits before Ready is replaced by a bare launch.
 */
#include "browser/engines/ie_host.h"

#include "browser/engines/certificate_prompt.h"
#include "browser/engines/ie_proxy.h"
#include "common/global.h"
#include "common/message_box.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace IeWire;

namespace
{
// A page that does not answer in this time is taken as hung: the caller goes on without it.
constexpr int kCallTimeoutMs = 20000;
// What a closing browser waits for the process to write its cookies and go.
constexpr int kQuitTimeoutMs = 5000;

// The installation's own copy first, then the system's.
QString Bubblewrap()
{
    // A bundled executable copy wins. Otherwise PATH is searched; that answers empty when bwrap is
    // absent, and LaunchIeProcess then skips the sandboxed try.
    const QString carried = ProgramFolder + QStringLiteral("bwrap");
    return QFileInfo(carried).isExecutable() ? carried
                                             : QStandardPaths::findExecutable(QStringLiteral("bwrap"));
}

// Only what a graphical program needs to start and draw; nothing of the browser's own settings.
QProcessEnvironment ChildEnvironment()
{
    const QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment child;
    for (const QString &name : all.keys()) {
        static const QStringList kept = {QStringLiteral("DISPLAY"),
                                         QStringLiteral("XAUTHORITY"),
                                         QStringLiteral("HOME"),
                                         QStringLiteral("PATH"),
                                         QStringLiteral("LANG"),
                                         QStringLiteral("LANGUAGE"),
                                         QStringLiteral("TZ"),
                                         QStringLiteral("XDG_RUNTIME_DIR"),
                                         QStringLiteral("LD_LIBRARY_PATH"),
                                         QStringLiteral("FONTCONFIG_PATH"),
                                         QStringLiteral("FONTCONFIG_FILE")};
        // Only the listed names and the LC_ and QT_ families pass; any other variable is left out
        // of the child.
        if (kept.contains(name) || name.startsWith(QLatin1String("LC_")) ||
            name.startsWith(QLatin1String("QT_")))
            child.insert(name, all.value(name));
    }
    return child;
}

// bubblewrap's arguments: the whole system read-only, with an empty home, /tmp and runtime
// folder; the program's own folder read-only again, the browser's files in it hidden; only the
// engine's folder and the display given back.
QStringList SandboxArguments(const TIeHostSetup &setup, const QString &program)
{
    // The root is read-only, with fresh /dev and /proc and every namespace unshared except the
    // network. The child dies with the browser and runs in a session of its own.
    QStringList arguments = {QStringLiteral("--ro-bind"),
                             QStringLiteral("/"),
                             QStringLiteral("/"),
                             QStringLiteral("--dev"),
                             QStringLiteral("/dev"),
                             QStringLiteral("--proc"),
                             QStringLiteral("/proc"),
                             QStringLiteral("--unshare-all"),
                             QStringLiteral("--share-net"),
                             QStringLiteral("--die-with-parent"),
                             QStringLiteral("--new-session")};
    // Empty or nonexistent paths add nothing, so an unset XDG_RUNTIME_DIR or XAUTHORITY is simply
    // skipped. The bind options take a source and a destination, hence the path twice; --tmpfs
    // takes one.
    const auto add = [&arguments](const char *option, const QString &path, bool twice) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        arguments << QLatin1String(option) << QDir::cleanPath(path);
        if (twice)
            arguments << QDir::cleanPath(path);
    };
    // bubblewrap mounts in order, so later entries cover earlier ones. The empty home hides the
    // real one, the program folder comes back read-only over it, hidden folders get empty mounts
    // over that, and the engine folder is bound writable last.
    add("--tmpfs", QDir::homePath(), false);
    add("--tmpfs", QStringLiteral("/tmp"), false);
    add("--tmpfs", qEnvironmentVariable("XDG_RUNTIME_DIR"), false);
    add("--ro-bind", QFileInfo(program).absolutePath(), true);
    for (const QString &folder : setup.HiddenFolders)
        add("--tmpfs", folder, false);
    add("--bind", setup.EngineFolder, true);
    add("--ro-bind", QStringLiteral("/tmp/.X11-unix"), true);
    add("--ro-bind", qEnvironmentVariable("XAUTHORITY"), true);
    return arguments;
}

void TellSandboxMissing()
{
    // The warning is shown at most once per browser process. It is deferred to the event loop so
    // it does not open inside Start.
    static bool told = false;
    if (told)
        return;
    told = true;
    QTimer::singleShot(0, [] {
        ShowMessageBox(QStringLiteral("无法为IE内核启动安全沙箱（系统不支持或缺少bubblewrap），"
                                      "IE内核页面将在没有隔离的情况下运行。"),
                       MB_OK | MB_ICONWARNING);
    });
}

// Set once bubblewrap failed to bring the process up here; every later start goes without it.
bool g_sandboxFailed = false;

void NoteSandboxFailed()
{
    // Only the first failure is logged.
    if (!g_sandboxFailed)
        std::fprintf(stderr, "[%s]: %s\n", "Quorinza", "bubblewrap did not start the IE engine");
    g_sandboxFailed = true;
}

// A process just started.
struct TIeLaunch {
    std::unique_ptr<QProcess> Process;
    bool Sandboxed = false;
};

TIeLaunch LaunchIeProcess(const TIeHostSetup &setup)
{
    // The folders are created first because the sandbox skips paths that do not exist, so a
    // missing folder would be neither hidden nor bound.
    const QStringList folders = QStringList(setup.HiddenFolders) << setup.EngineFolder;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            QDir().mkpath(folder);
    }
    const QStringList engine = {setup.EngineFolder, setup.CookieFile};
    // The program itself, not a link to it in a folder the sandbox hides.
    const QString program = QFileInfo(setup.Program).canonicalFilePath();
    // After one failure here, bubblewrap is not even looked for.
    const QString bubblewrap = g_sandboxFailed ? QString() : Bubblewrap();
    TIeLaunch launch;
    // There are at most two tries, sandboxed and then bare, and the first process that starts is
    // returned. When neither starts, Process stays null.
    for (const bool sandboxed : {true, false}) {
        if (sandboxed && bubblewrap.isEmpty())
            continue;
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(ChildEnvironment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (sandboxed)
            process->start(bubblewrap, SandboxArguments(setup, program)
                                           << QStringLiteral("--") << program << engine);
        else
            process->start(program, engine);
        // Under bubblewrap this only shows that bubblewrap itself started. A sandbox that fails
        // afterwards is caught in OnFinished through m_ready.
        if (process->waitForStarted()) {
            launch.Process = std::move(process);
            launch.Sandboxed = sandboxed;
            return launch;
        }
        if (sandboxed)
            NoteSandboxFailed();
    }
    return launch;
}
} // namespace

QString IeUnavailableText()
{
    return QStringLiteral("无法加载IE内核，请重新安装浏览器。");
}

TIeHost::TIeHost(TIeHostSetup setup, QObject *parent) : QObject(parent), m_setup(std::move(setup))
{
}

// The process ends once its end of the channel closes, after writing what it keeps on disk.
TIeHost::~TIeHost()
{
    if (!m_process)
        return;
    // It is disconnected first so its exit does not run OnFinished during destruction. Closing its
    // input is the request to quit; after 5 s it is killed and waited for once more.
    m_process->disconnect(this);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(kQuitTimeoutMs))
        m_process->kill();
    m_process->waitForFinished(kQuitTimeoutMs);
}

bool TIeHost::Start()
{
    if (!Running()) {
        // A fresh start has nothing to replay. Frames are kept only for OnFinished's restart,
        // which skips this line.
        m_unconfirmed.clear();
        TIeLaunch launch = LaunchIeProcess(m_setup);
        Adopt(std::move(launch.Process), launch.Sandboxed);
    }
    return Running();
}

void TIeHost::Adopt(std::unique_ptr<QProcess> process, bool sandboxed)
{
    if (!process)
        return;
    // Per-process state starts over, but m_views stays, so in OnFinished's restart the replayed
    // CreateView frames rebuild the views under the same ids.
    m_frames = TFrameReader();
    m_replies.clear();
    m_awaited.clear();
    m_ready = false;
    m_process = std::move(process);
    m_sandboxed = sandboxed;
    if (!m_sandboxed)
        TellSandboxMissing();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &TIeHost::OnOutput);
    connect(m_process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &TIeHost::OnFinished);
    // Embedding is asked for only on the X11 (xcb) platform.
    const bool embedded = QGuiApplication::platformName() == QLatin1String("xcb");
    TWriter start(IeWire::Start, 0);
    start << m_setup.ShortcutKeys << m_setup.ShortcutUsesUp << embedded;
    // Written directly rather than through Send, so Start never enters m_unconfirmed; each Adopt
    // writes its own.
    m_process->write(Framed(start.Payload()));
    // What the browser said to a sandbox that never came up goes to its successor.
    for (const QByteArray &frame : qAsConst(m_unconfirmed))
        m_process->write(frame);
}

qint32 TIeHost::Attach(TIeProxy *proxy, const QSize &size)
{
    if (!Start())
        return 0;
    // Ids start at 1 and only grow, so 0 can mean failure and Handle can reject any id not yet
    // issued.
    const qint32 view = m_nextView++;
    m_views.insert(view, proxy);
    Send(TWriter(CreateView, view) << qint32(size.width()) << qint32(size.height()));
    return view;
}

void TIeHost::Detach(qint32 view)
{
    // A message goes only for a view that was attached, and only to a running process.
    if (m_views.remove(view) && Running())
        Send(TWriter(DestroyView, view));
}

void TIeHost::Send(const TWriter &message)
{
    if (!Running())
        return;
    const QByteArray frame = Framed(message.Payload());
    // Until Ready, every frame is also kept for a replacement process; Ready clears the list.
    if (!m_ready)
        m_unconfirmed.append(frame);
    m_process->write(frame);
}

QByteArray TIeHost::Call(const TWriter &request, quint32 serial)
{
    if (!Running())
        return {};
    // The serial is registered before sending, so Handle accepts its reply.
    m_awaited.insert(serial);
    Send(request);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The nested loop keeps handling other events, questions included, until the reply arrives,
    // the process ends or 20 s pass.
    connect(this, &TIeHost::ReplyArrived, &loop, [&] {
        if (m_replies.contains(serial) || !Running())
            loop.quit();
    });
    timeout.start(kCallTimeoutMs);
    // A reply that already arrived while sending skips the loop.
    if (!m_replies.contains(serial))
        loop.exec();
    m_awaited.remove(serial);
    // The whole reply frame is returned, or an empty array when none came.
    return m_replies.take(serial);
}

void TIeHost::ClearCaches()
{
    Send(TWriter(IeWire::ClearCaches, 0));
}

void TIeHost::ClearCookies()
{
    // A running process clears its own cookies. Otherwise the cookie file is deleted; with no
    // cookie file set, nothing happens.
    if (Running())
        Send(TWriter(IeWire::ClearCookies, 0));
    else if (!m_setup.CookieFile.isEmpty())
        QFile::remove(m_setup.CookieFile);
}

void TIeHost::OnOutput()
{
    if (!m_process)
        return;
    // Bytes that cannot be framed end the process.
    if (!m_frames.Feed(m_process->readAllStandardOutput())) {
        End();
        return;
    }
    QByteArray payload;
    // Handling a frame can lead to OnEnded, which lets m_process go, so the loop checks it each
    // time.
    while (m_process && m_frames.Next(&payload)) {
        if (!Handle(payload)) {
            End();
            return;
        }
    }
    if (m_frames.Broken())
        End();
}

void TIeHost::End()
{
    if (!m_process)
        return;
    // Disconnected before the kill so OnFinished does not run as well; OnEnded is called directly.
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(kQuitTimeoutMs);
    OnEnded();
}

void TIeHost::OnFinished()
{
    // Only a sandboxed process that never said Ready counts as a sandbox failure. The relaunch
    // then goes bare, because g_sandboxFailed is set, and m_unconfirmed is replayed to it.
    if (m_process && m_sandboxed && !m_ready) {
        NoteSandboxFailed();
        m_process->disconnect(this);
        // The process is deleted later because this runs inside its own finished signal.
        m_process.release()->deleteLater();
        TIeLaunch launch = LaunchIeProcess(m_setup);
        Adopt(std::move(launch.Process), launch.Sandboxed);
        if (Running())
            return;
    }
    // Reached too when the bare relaunch fails to start.
    OnEnded();
}

void TIeHost::OnEnded()
{
    // The pages' windows went with the process: their containers go before anything else.
    const auto views = std::move(m_views);
    // m_views is cleared explicitly so the host keeps no attached views after the move.
    m_views.clear();
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
    // Proxies destroyed meanwhile are null under QPointer and are skipped.
    for (const QPointer<TIeProxy> &proxy : views) {
        if (proxy)
            proxy->ProcessEnded();
    }
    // Wakes any waiting Call, whose check then sees the process gone and returns empty.
    emit ReplyArrived();
}

bool TIeHost::Handle(const QByteArray &payload)
{
    TReader message(payload);
    const TMessage type = message.Message();
    if (!message.Ok())
        return false;
    if (type == Ready) {
        m_ready = true;
        m_unconfirmed.clear();
        // Ready counts only when the message carries nothing more.
        return message.Complete();
    }
    if (type == IeWire::Reply) {
        quint32 serial = 0;
        message >> serial;
        // Serial 0 is never issued, and serials from m_nextSerial on have not been issued yet, so
        // either breaks the rules.
        if (!message.Ok() || serial == 0 || serial >= m_nextSerial)
            return false;
        // A reply that comes after its caller gave up is dropped.
        if (m_awaited.contains(serial)) {
            m_replies.insert(serial, payload);
            emit ReplyArrived();
        }
        return true;
    }
    if (type == Question)
        return HandleQuestion(message);
    const qint32 view = message.View();
    // An id never issued breaks the rules. An issued id whose proxy is gone is only ignored.
    if (view <= 0 || view >= m_nextView)
        return false;
    // Events of a page the browser let go meanwhile.
    TIeProxy *proxy = m_views.value(view);
    if (!proxy)
        return true;
    return proxy->Handle(message);
}

bool TIeHost::HandleQuestion(TReader &message)
{
    quint32 serial = 0;
    qint32 kind = 0;
    message >> serial >> kind;
    if (!message.Ok())
        return false;
    if (kind == Certificate) {
        QString url;
        QString problems;
        bool ask = false;
        message >> url >> problems >> ask;
        const QUrl address(url);
        // A certificate question must name an https address.
        if (!message.Complete() || address.scheme() != QLatin1String("https"))
            return false;
        NoteCertificateProblem(address);
        // The problem is noted even when not asked; proceeding needs both the process's ask flag
        // and the user's consent.
        const bool proceed = ask && AskToProceedDespiteCertificateError(url, problems);
        Answer(serial, [proceed](TWriter &answer) { answer << proceed; });
        return true;
    }
    if (kind == IeWire::SignIn) {
        QString url;
        QString realm;
        message >> url >> realm;
        if (!message.Complete())
            return false;
        QString user;
        QString password;
        // With no SignIn handler the answer is false, with an empty user and password.
        const bool ok = SignIn && SignIn(QUrl(url), realm, &user, &password);
        Answer(serial, [&](TWriter &answer) { answer << ok << user << password; });
        return true;
    }
    const qint32 view = message.View();
    if (view <= 0 || view >= m_nextView)
        return false;
    TIeProxy *proxy = m_views.value(view);
    // A page the browser let go meanwhile gets no for an answer.
    if (!proxy) {
        // An answer with no fields means no.
        Answer(serial);
        return true;
    }
    return proxy->Ask(serial, TQuestion(kind), message);
}

void TIeHost::Answer(quint32 serial, const std::function<void(TWriter &)> &fields)
{
    TWriter answer(IeWire::Answer, 0);
    answer << serial;
    if (fields)
        fields(answer);
    Send(answer);
}
