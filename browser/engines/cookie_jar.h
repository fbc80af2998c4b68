#pragma once

#include <QNetworkCookieJar>
#include <QString>
#include <QTimer>

// The compatibility engine's cookies, kept in a file so that sign-ins outlive the process.
// Like any browser, only cookies with an expiry date are kept; session cookies end with the run.
// Changes are written shortly after they happen and once more when the jar goes.
class TCookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    TCookieJar(const QString &fileName, QObject *parent);
    ~TCookieJar() override;

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    // Writes the kept cookies now; false when the file cannot be written.
    bool Save();
    // Forgets every cookie, in the file too.
    bool Clear();

private:
    void Load();

    QString m_fileName;
    QTimer m_saveTimer;
};
