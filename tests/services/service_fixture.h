/*
 * Runs local Python test services as child processes and reads their JSON log files back. The base
 * class holds a temporary folder, the process and the listening port. Each subclass first writes
 * its input file into that folder, then calls start. The destructor kills the process and waits up
 * to three seconds for it to end.
 */
#pragma once

#include "tests/support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

// A python program of ours on 127.0.0.1 that prints "PORT <n>" once it listens.
class ServiceProcessBase
{
public:
    ~ServiceProcessBase()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // The port stays 0 until start stores a nonzero one from StartPythonServer, so url and the
    // logs mean something only once this is true.
    bool isRunning() const { return m_port != 0; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Every file name resolves inside the temporary folder, which is removed together with the
    // object.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The JSON lines of a log file.
    QList<QJsonObject> lines(const QString &name) const
    {
        QList<QJsonObject> result;
        QFile file(path(name));
        // A missing log gives an empty list. Blank lines are skipped, and a line that is not a
        // JSON object becomes an empty object.
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty())
                    result.append(QJsonDocument::fromJson(line).object());
            }
        }
        return result;
    }

    static void writeJson(const QString &file, const QJsonObject &object)
    {
        QFile out(file);
        // If the file cannot be opened, nothing is written and no error is reported.
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(object).toJson());
    }

protected:
    void start(const QStringList &arguments)
    {
        // The child's error output goes straight to the test's own, so service failures show in
        // the test log.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_port = StartPythonServer(m_process, arguments);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// The service of our own (service/lumetta_service.py) on a copy of its data file, changed
// by the test first.
class LumettaService : public ServiceProcessBase
{
public:
    explicit LumettaService(const std::function<void(QJsonObject &)> &change = {})
    {
        // The data file is read from the source tree. If it fails to open, the result is an empty
        // object, which change may still fill before it is written.
        QFile original(QStringLiteral(LUMETTA_SOURCE_DIR "/service/service_data.json"));
        original.open(QIODevice::ReadOnly);
        QJsonObject data = QJsonDocument::fromJson(original.readAll()).object();
        if (change)
            change(data);
        writeJson(path(QStringLiteral("data.json")), data);
        start({QStringLiteral(LUMETTA_SOURCE_DIR "/service/lumetta_service.py"), QStringLiteral("--port"),
               QStringLiteral("0"), QStringLiteral("--data"), path(QStringLiteral("data.json")),
               QStringLiteral("--log"), path(QStringLiteral("requests.log")),
               QStringLiteral("--applications"), path(QStringLiteral("applications.jsonl"))});
    }
    // {"method", "path", "fields": [[name, value], ...]} per request; secrets shown as "***".
    QList<QJsonObject> requests() const { return lines(QStringLiteral("requests.log")); }
    QList<QJsonObject> applications() const { return lines(QStringLiteral("applications.jsonl")); }
};

// Fixed replies per route (tests/services/canned_service.py).
class CannedService : public ServiceProcessBase
{
public:
    explicit CannedService(const QJsonObject &replies)
    {
        // replies maps each route to an object built by reply, hang or redirect.
        writeJson(path(QStringLiteral("replies.json")), replies);
        start({QStringLiteral(LUMETTA_SOURCE_DIR "/tests/services/canned_service.py"),
               path(QStringLiteral("replies.json")), path(QStringLiteral("requests.log"))});
    }
    static QJsonObject reply(const QString &body, int status = 200)
    {
        return {{QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
    }
    static QJsonObject hang() { return {{QStringLiteral("hang"), true}}; }
    // A redirect has an empty body and its target in location; for example, redirect(307, url)
    // answers with status 307 to that url.
    static QJsonObject redirect(int status, const QString &location)
    {
        return {{QStringLiteral("status"), status},
                {QStringLiteral("body"), QString()},
                {QStringLiteral("location"), location}};
    }
    // {"route", "fields": [[name, value], ...]} per request.
    QList<QJsonObject> requests() const { return lines(QStringLiteral("requests.log")); }
};

// The names of a logged request's form fields, in order.
inline QStringList fieldNames(const QJsonObject &request)
{
    // Each field is a [name, value] pair and only the name at index 0 is kept, so
    // [["a","1"],["b","2"]] gives ["a","b"].
    QStringList names;
    for (const QJsonValue &field : request.value(QStringLiteral("fields")).toArray())
        names.append(field.toArray().at(0).toString());
    return names;
}
