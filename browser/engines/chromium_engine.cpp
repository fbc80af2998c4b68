#include "browser/engines/chromium_engine.h"

#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

TChromiumEngine::TChromiumEngine(QWebEngineProfile *profile, QWidget *parent) : QWebEngineView(parent)
{
    setPage(new QWebEnginePage(profile, this));
    page()->settings()->setDefaultTextEncoding(QStringLiteral("gb2312"));
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        emit LoadingStateChanged(true);
    });
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        emit LoadingStateChanged(false);
    });
}

void TChromiumEngine::Load(const QString &address)
{
    load(AddressToUrl(address));
}

QString TChromiumEngine::Address() const
{
    const QUrl current = page()->url();
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString();
}

QString TChromiumEngine::PageTitle() const
{
    return page()->title();
}
