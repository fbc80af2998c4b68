#include "browser/engines/ie_engine.h"

#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

TIeEngine::TIeEngine(QNetworkAccessManager *network, QWidget *parent) : QWebView(parent)
{
    page()->setNetworkAccessManager(network);
    settings()->setDefaultTextEncoding(QStringLiteral("gb2312"));
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    connect(this, &QWebView::loadStarted, this, [this] {
        m_loading = true;
        emit LoadingStateChanged(true);
    });
    connect(this, &QWebView::loadFinished, this, [this] {
        m_loading = false;
        emit LoadingStateChanged(false);
    });
}

void TIeEngine::Load(const QString &address)
{
    load(AddressToUrl(address));
}

QString TIeEngine::Address() const
{
    const QUrl current = page()->mainFrame()->url();
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString();
}

QString TIeEngine::PageTitle() const
{
    return page()->mainFrame()->title();
}
