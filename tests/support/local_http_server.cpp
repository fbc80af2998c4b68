/*
 * Runs a python3 HTTP or HTTPS server as a child process on one folder and reads back what it
 * logged. Both constructors hand their arguments to Start, which calls StartPythonServer; that
 * reads the child's output until a "PORT n" line. The port it finds, 0 on failure, drives
 * isRunning and url. A static list shared by every server in the test program passes the ports
 * handed out so far to each new child through its environment. requests() parses the .requests.log
 * file that the server keeps in the served folder.
 */
#include "tests/support/local_http_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

LocalHttpServer::LocalHttpServer(const QString &folder) : m_folder(folder)
{
    Start({folder});
}

LocalHttpServer::LocalHttpServer(const QString &folder, const QString &certificateFile,
                                 const QString &keyFile)
    : m_folder(folder), m_scheme(QStringLiteral("https"))
{
    Start({folder, QStringLiteral("--tls"), certificateFile, keyFile});
}

int StartPythonServer(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QStringLiteral("python3"));
    process.setArguments(arguments);
    process.start();
    // Generous: python starts slowly on a busy machine.
    constexpr int kStartMs = 60000;
    // A program that cannot be started, such as a missing python3, gives 0, so isRunning is false.
    if (!process.waitForStarted(kStartMs))
        return 0;
    // One deadline covers every read, so a child that keeps printing other lines still cannot
    // stretch the wait past 60 s in total.
    const QDeadlineTimer deadline(kStartMs);
    // canReadLine drains lines already buffered first; waitForReadyRead is called only when no
    // whole line is waiting, and it returns false once the deadline has run out.
    while (process.canReadLine() || process.waitForReadyRead(int(deadline.remainingTime()))) {
        const QByteArray line = process.readLine().trimmed();
        // "PORT 43117" gives mid(5) == "43117", so the port is 43117; other lines are skipped.
        if (line.startsWith("PORT "))
            return line.mid(5).toInt();
    }
    return 0;
}

// Each server of the test program gets a port no earlier one had: the port of a server that has
// ended is free again, and the engines remember things by host and port.
void LocalHttpServer::Start(const QStringList &arguments)
{
    static QStringList taken;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The ports are joined by spaces, for example "8001 8002"; for the first server the value is
    // empty.
    environment.insert(QStringLiteral("LUMETTA_TAKEN_PORTS"), taken.join(QLatin1Char(' ')));
    m_process.setProcessEnvironment(environment);
    m_port = StartPythonServer(
        m_process,
        QStringList{QStringLiteral(LUMETTA_SOURCE_DIR "/tests/support/http_server.py")} + arguments);
    // A server that did not come up adds nothing to the list.
    if (m_port != 0)
        taken.append(QString::number(m_port));
}

LocalHttpServer::~LocalHttpServer()
{
    // Waiting after the kill keeps the QProcess from being destroyed while its child still runs.
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_scheme).arg(m_port) + path;
}

QString LocalHttpServer::userAgent(const QJsonObject &request)
{
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("User-Agent")).toString();
}

QList<QJsonObject> LocalHttpServer::requests() const
{
    QList<QJsonObject> result;
    QFile log(m_folder + QStringLiteral("/.requests.log"));
    // Before any request the log may not exist yet; the list is then empty.
    if (!log.open(QIODevice::ReadOnly))
        return result;
    while (!log.atEnd()) {
        // Each line holds one JSON object; a line that does not parse to an object is skipped.
        const QJsonDocument doc = QJsonDocument::fromJson(log.readLine());
        if (doc.isObject())
            result.append(doc.object());
    }
    return result;
}
