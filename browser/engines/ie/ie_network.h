#pragma once

#include <QNetworkAccessManager>
#include <QSet>

class THostSession;

// The network of every compatibility-engine page: one cookie jar and cache for all of them,
// the Chinese Accept-Language header on every request; certificate problems and sign-ins are
// put to the browser.
class TIeNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    TIeNetwork(THostSession &session, QObject *parent);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override;

private:
    void OnSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void OnAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);

    THostSession &m_session;
    QSet<QString> m_acceptedHosts; // hosts the user chose to open despite their certificate
};
