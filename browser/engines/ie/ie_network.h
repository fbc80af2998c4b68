#pragma once

#include <QNetworkAccessManager>
#include <QSet>

// The network of every compatibility-engine page: one cookie jar and cache for all of them,
// the Chinese Accept-Language header on every request, and certificate problems put to the user.
class TIeNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit TIeNetwork(QObject *parent);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override;

private:
    void OnSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

    QSet<QString> m_acceptedHosts; // hosts the user chose to open despite their certificate
};
