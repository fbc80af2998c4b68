#include "browser/engines/ie/html_reply.h"

#include <QSslConfiguration>

namespace
{
bool IsRewrittenHtml(const QNetworkReply &reply)
{
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    // UTF-16 has '<' in two bytes: it passes untouched.
    return type.startsWith("text/html") && !type.contains("utf-16");
}
} // namespace

TIeHtmlReply::TIeHtmlReply(QNetworkReply *reply, QObject *parent) : QNetworkReply(parent), m_reply(reply)
{
    setRequest(reply->request());
    setUrl(reply->url());
    setOperation(reply->operation());
    open(ReadOnly);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        TakeMetaData();
        emit metaDataChanged();
    });
    connect(reply, &QIODevice::readyRead, this, &TIeHtmlReply::TakeData);
    connect(reply, &QNetworkReply::errorOccurred, this, &TIeHtmlReply::TakeError);
    connect(reply, &QNetworkReply::finished, this, &TIeHtmlReply::TakeEnd);
    connect(reply, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    connect(reply, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
    connect(reply, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
    // A synchronous request has its answer already.
    if (reply->isFinished()) {
        TakeMetaData();
        if (reply->error() != NoError)
            TakeError(reply->error());
        TakeEnd();
    }
}

// The wrapped reply stays a child of its manager, which deletes every reply among its
// descendants when it goes: a reply below another would be deleted twice.
TIeHtmlReply::~TIeHtmlReply()
{
    if (m_reply)
        m_reply->deleteLater();
}

void TIeHtmlReply::abort()
{
    if (m_reply)
        m_reply->abort();
}

void TIeHtmlReply::close()
{
    if (m_reply)
        m_reply->close();
    QNetworkReply::close();
}

qint64 TIeHtmlReply::bytesAvailable() const
{
    return m_ready.size() + QNetworkReply::bytesAvailable();
}

qint64 TIeHtmlReply::readData(char *data, qint64 maxSize)
{
    if (m_ready.isEmpty())
        return isFinished() ? -1 : 0;
    const qint64 count = qMin<qint64>(maxSize, m_ready.size());
    memcpy(data, m_ready.constData(), size_t(count));
    m_ready.remove(0, int(count));
    return count;
}

void TIeHtmlReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    if (m_reply)
        m_reply->ignoreSslErrors(errors);
}

void TIeHtmlReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    if (m_reply)
        configuration = m_reply->sslConfiguration();
}

void TIeHtmlReply::TakeMetaData()
{
    // Raw headers set the known ones with them.
    for (const RawHeaderPair &header : m_reply->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    for (int attribute = 0; attribute < QNetworkRequest::User; ++attribute) {
        const auto name = QNetworkRequest::Attribute(attribute);
        const QVariant value = m_reply->attribute(name);
        if (value.isValid())
            setAttribute(name, value);
    }
    if (!m_started)
        m_html = IsRewrittenHtml(*m_reply) ? std::make_optional<TConditionalComments>() : std::nullopt;
    // The rewritten document's length is not the one the server sent.
    if (m_html)
        setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
}

void TIeHtmlReply::TakeData()
{
    // An aborted reply is closed and has nothing more to give.
    if (!m_reply->isOpen())
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    m_started = true;
    m_ready += m_html ? m_html->Feed(data) : data;
    if (!m_ready.isEmpty())
        emit readyRead();
}

void TIeHtmlReply::TakeError(NetworkError code)
{
    setError(code, m_reply->errorString());
    emit errorOccurred(code);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    emit error(code); // the engine listens to the old name
    QT_WARNING_POP
}

void TIeHtmlReply::TakeEnd()
{
    if (isFinished())
        return;
    TakeMetaData();
    TakeData();
    if (m_html)
        m_ready += m_html->Finish();
    setFinished(true);
    if (!m_ready.isEmpty())
        emit readyRead();
    emit finished();
}
