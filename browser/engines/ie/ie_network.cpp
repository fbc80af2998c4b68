#include "browser/engines/ie/ie_network.h"

#include "browser/engines/certificate_prompt.h"
#include "browser/engines/ie/html_reply.h"
#include "browser/engines/ie/ie_view.h"

#include <QNetworkReply>
#include <QSslError>
#include <QStringList>
#include <QWebFrame>

TIeNetwork::TIeNetwork(QObject *parent) : QNetworkAccessManager(parent)
{
    connect(this, &QNetworkAccessManager::sslErrors, this, &TIeNetwork::OnSslErrors);
}

QNetworkReply *TIeNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *data)
{
    QNetworkRequest chinese(request);
    chinese.setRawHeader(QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("zh-CN"));
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, chinese, data);
    // HTML of a listed host is read as the emulated engine reads it; anything else is left alone.
    const auto *frame = qobject_cast<QWebFrame *>(request.originatingObject());
    const auto *page = frame ? qobject_cast<const TIePage *>(frame->page()) : nullptr;
    const bool document = op == GetOperation || op == PostOperation;
    if (document && page && page->ShowsAddress(request.url()))
        return new TIeHtmlReply(reply, this);
    return reply;
}

void TIeNetwork::OnSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    const QString host = reply->url().host();
    NoteCertificateProblem(reply->url());
    if (!m_acceptedHosts.contains(host)) {
        // Only a document the user is opening asks; its icon, images and scripts are refused
        // quietly, or one refused page would put the same question again for each of them.
        const auto *frame = qobject_cast<QWebFrame *>(reply->request().originatingObject());
        if (!frame || frame->requestedUrl() != reply->url())
            return;
        QStringList problems;
        for (const QSslError &error : errors)
            problems << error.errorString();
        if (!AskToProceedDespiteCertificateError(reply->url().toString(), problems.join(QLatin1Char('\n'))))
            return;
        m_acceptedHosts.insert(host);
    }
    reply->ignoreSslErrors(errors);
}
