#pragma once

#include "browser/engines/ie_protocol.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class TIeProxy;

// What the user is told when the compatibility engine's program is missing.
QString IeUnavailableText();

// Where the compatibility-engine process runs and what it may see.
struct TIeHostSetup {
    QString Program;               // the engine's program
    QString EngineFolder;          // its icon database and cookie file; empty: it keeps nothing on disk
    QString CookieFile;            // inside EngineFolder
    QStringList HiddenFolders;     // the browser's own files (data file, Chromium profile, settings)
    QVector<quint32> ShortcutKeys; // key | modifiers of the window's shortcut table
    QVector<bool> ShortcutUsesUp;  // the page never sees that key
};

// The compatibility-engine process of one browser process, started with the first page that
// needs it and again after it ended. Its pages are the proxies attached here by id. It runs
// sandboxed when bubblewrap works; the process is never trusted: a frame that breaks the rules
// ends it, as a crash would.
class TIeHost : public QObject
{
    Q_OBJECT
public:
    TIeHost(TIeHostSetup setup, QObject *parent);
    ~TIeHost() override;

    // The sign-in dialog: fills user and password and answers true, or answers false.
    std::function<bool(const QUrl &url, const QString &realm, QString *user, QString *password)> SignIn;

    // Starts the process unless it runs: sandboxed unless bubblewrap is missing or failed here
    // before. False when it cannot start.
    bool Start();
    // Starts the process if needed; 0 when it cannot start.
    qint32 Attach(TIeProxy *proxy, const QSize &size);
    void Detach(qint32 view);
    void Send(const IeWire::TWriter &message);
    quint32 NewSerial() { return m_nextSerial++; }
    // Sends a request and waits for its reply (the process's questions are answered meanwhile);
    // an empty reader (not Ok) when the process ended or did not answer in time.
    QByteArray Call(const IeWire::TWriter &request, quint32 serial);

    // Answers a question of the process; fields fill in the answer (none: no).
    void Answer(quint32 serial, const std::function<void(IeWire::TWriter &)> &fields = {});
    void ClearCaches();
    void ClearCookies();
    bool Running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // The process started (bubblewrap's when sandboxed).
    qint64 ProcessId() const { return m_process ? m_process->processId() : 0; }
    bool Sandboxed() const { return m_sandboxed; }

signals:
    void ReplyArrived();

private:
    // Takes on a process just started.
    void Adopt(std::unique_ptr<QProcess> process, bool sandboxed);
    void OnOutput();
    // The process ended by itself: a sandbox that never came up gives way to the bare program.
    void OnFinished();
    void OnEnded();
    // False for a frame that breaks the rules.
    bool Handle(const QByteArray &payload);
    bool HandleQuestion(IeWire::TReader &message);
    void End();

    TIeHostSetup m_setup;
    std::unique_ptr<QProcess> m_process;
    IeWire::TFrameReader m_frames;
    bool m_sandboxed = false;
    bool m_ready = false;            // the process said it runs
    QList<QByteArray> m_unconfirmed; // frames written before that, for a restart without sandbox
    QHash<qint32, QPointer<TIeProxy>> m_views;
    qint32 m_nextView = 1;
    quint32 m_nextSerial = 1;
    QSet<quint32> m_awaited;
    QHash<quint32, QByteArray> m_replies;
};
