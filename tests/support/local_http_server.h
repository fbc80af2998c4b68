#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// Starts a python3 program of ours that prints "PORT <n>" once it listens on 127.0.0.1;
// gives that port, 0 when it did not come up.
int StartPythonServer(QProcess &process, const QStringList &arguments);

// A real HTTP server on 127.0.0.1 (tests/support/http_server.py) serving one folder.
class LocalHttpServer
{
public:
    explicit LocalHttpServer(const QString &folder);
    // An HTTPS server with the given certificate and key files (PEM).
    LocalHttpServer(const QString &folder, const QString &certificateFile, const QString &keyFile);
    ~LocalHttpServer();

    bool isRunning() const { return m_port != 0; }
    // "http://127.0.0.1:<port>/" + path ("https" for a TLS server)
    QString url(const QString &path = QString()) const;
    // Every request received so far: {"method", "path", "headers": {...}}.
    QList<QJsonObject> requests() const;
    // The User-Agent header of one of those requests: which engine asked.
    static QString userAgent(const QJsonObject &request);

private:
    void Start(const QStringList &arguments);

    QString m_folder;
    QString m_scheme = QStringLiteral("http");
    QProcess m_process;
    int m_port = 0;
};
