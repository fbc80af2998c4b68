#include "browser/engines/ie/ie_network.h"

#include "browser/engines/ie/host_session.h"
#include "browser/engines/ie/html_reply.h"
#include "browser/engines/ie/ie_view.h"

#include <QAuthenticator>
#include <QNetworkReply>
#include <QSslError>
#include <QStringList>
#include <QWebFrame>

using namespace IeWire;

TIeNetwork::TIeNetwork(THostSession &session, QObject *parent)
    : QNetworkAccessManager(parent), m_session(session)
{
    connect(this, &QNetworkAccessManager::sslErrors, this, &TIeNetwork::OnSslErrors);
    connect(this, &QNetworkAccessManager::authenticationRequired, this,
            &TIeNetwork::OnAuthenticationRequired);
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
    const QString url = reply->url().toString();
    if (m_acceptedHosts.contains(host)) {
        reply->ignoreSslErrors(errors);
        return;
    }
    // Only a document the user is opening asks; its icon, images and scripts are refused
    // quietly, or one refused page would put the same question again for each of them. The
    // browser notes the problem either way.
    const auto *frame = qobject_cast<QWebFrame *>(reply->request().originatingObject());
    const bool ask = frame && frame->requestedUrl() == reply->url();
    QStringList problems;
    for (const QSslError &error : errors)
        problems << error.errorString();
    TReader answer(
        m_session.Ask(0, Certificate,
                      [&](TWriter &question) { question << url << problems.join(QLatin1Char('\n')) << ask; }),
        false);
    bool proceed = false;
    answer >> proceed;
    if (!ask || !answer.Complete() || !proceed)
        return;
    m_acceptedHosts.insert(host);
    reply->ignoreSslErrors(errors);
}

// The browser shows its sign-in dialog; what is typed answers this request only (the engine keeps
// it for the same server and realm).
void TIeNetwork::OnAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    TReader answer(m_session.Ask(0, SignIn,
                                 [&](TWriter &question) {
                                     question << reply->url().toString() << authenticator->realm();
                                 }),
                   false);
    bool ok = false;
    QString user;
    QString password;
    answer >> ok >> user >> password;
    if (!answer.Complete() || !ok)
        return;
    authenticator->setUser(user);
    authenticator->setPassword(password);
}
