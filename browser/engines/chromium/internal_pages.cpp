#include "browser/engines/chromium/internal_pages.h"

#include "common/qrn_const.h"

#include <QBuffer>
#include <QPointer>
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
    if (!m_content) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The answer may come later: the page may have been closed by then, and its job with it.
    const QPointer<QWebEngineUrlRequestJob> pending(job);
    m_content(job->requestUrl(), [pending](const QByteArray &html) {
        if (!pending)
            return;
        if (html.isEmpty()) {
            pending->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *body = new QBuffer(pending);
        body->setData(html);
        pending->reply("text/html", body);
    });
}

void TInternalPages::RegisterScheme()
{
    QWebEngineUrlScheme scheme(InternalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Treated like a secure local origin: its links lead to the web, the web cannot come in.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}
