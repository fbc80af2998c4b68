#include "browser/engines/chromium/internal_pages.h"

#include "common/qrn_const.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

TInternalPages::TInternalPages(TContent content, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_content(std::move(content))
{
}

void TInternalPages::requestStarted(QWebEngineUrlRequestJob *job)
{
    // Only the browser itself opens its pages: a web page may not load or frame them.
    if (job->requestMethod() != "GET" ||
        (job->initiator().isValid() && job->initiator().scheme() != InternalScheme)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray html = m_content ? m_content(job->requestUrl()) : QByteArray();
    if (html.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(html);
    job->reply("text/html", body);
}

void TInternalPages::RegisterScheme()
{
    QWebEngineUrlScheme scheme(InternalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Treated like a secure local origin: its links lead to the web, the web cannot come in.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}
