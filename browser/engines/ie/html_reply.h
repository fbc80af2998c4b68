#pragma once

#include "browser/engines/ie/conditional_comments.h"

#include <QNetworkReply>
#include <QPointer>

#include <optional>

// A reply whose HTML is read with its conditional comments evaluated (TConditionalComments),
// piece by piece as it arrives; any other content passes as it came. Everything else is the
// wrapped reply's.
class TIeHtmlReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Takes over reply.
    TIeHtmlReply(QNetworkReply *reply, QObject *parent);
    ~TIeHtmlReply() override;

    void abort() override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void ignoreSslErrorsImplementation(const QList<QSslError> &errors) override;
    void sslConfigurationImplementation(QSslConfiguration &configuration) const override;

private:
    void TakeMetaData();
    void TakeData();
    void TakeEnd();
    void TakeError(NetworkError code);

    QPointer<QNetworkReply> m_reply;
    std::optional<TConditionalComments> m_html; // set while the content is HTML to rewrite
    bool m_started = false;                     // content has arrived
    QByteArray m_ready;
};
