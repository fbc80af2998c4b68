/*
 * Wraps a QWebEngineProfile for the browser, either off the record or kept in a folder, with zh-CN
 * as its Accept-Language through both the profile setting and a request interceptor. Engines made
 * from it share its storage. The internal-page scheme handler is installed only when
 * ServeInternalPages is called, and every download is cancelled in the engine and announced to the
 * browser with its address, name and size.
 */
#include "browser/engines/chromium/web_profile.h"

#include "browser/engines/chromium/chromium_page.h"
#include "browser/engines/chromium/chromium_view.h"
#include "browser/engines/chromium/internal_pages.h"
#include "browser/engines/chromium/request_headers.h"
#include "common/qrn_const.h"

#include <QWebEngineCookieStore>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

TWebProfile::TWebProfile(const QString &storageFolder, QObject *parent)
    : TChromiumProfile(parent), m_requestHeaders(new TRequestHeaders(this))
{
    if (storageFolder.isEmpty()) {
        // A profile made without a name is off the record, so nothing is written to disk.
        m_profile = new QWebEngineProfile(this);
    } else {
        // Each profile of the process is named anew: the engine keeps a closed profile's name in
        // use for the rest of the run.
        static int profiles = 0;
        // The counter starts at zero, so the first stored profile gets the suffix 1.
        m_profile = new QWebEngineProfile(QStringLiteral("Lumetta-%1").arg(++profiles), this);
        m_profile->setPersistentStoragePath(storageFolder);
        m_profile->setCachePath(storageFolder);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    m_profile->setHttpAcceptLanguage(QStringLiteral("zh-CN"));
    m_profile->setUrlRequestInterceptor(m_requestHeaders);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &TWebProfile::OnDownloadRequested);
}

TWebProfile::~TWebProfile()
{
    // The interceptor is detached before the profile is deleted here, ahead of this object's other
    // children.
    m_profile->setUrlRequestInterceptor(nullptr);
    delete m_profile;
}

TChromiumEngine *TWebProfile::NewEngine(QWidget *parent)
{
    return new TChromiumView(m_profile, parent);
}

void TWebProfile::ClearCookiesAndSiteData()
{
    m_profile->cookieStore()->deleteAllCookies();
    m_profile->clearHttpCache();
    m_profile->clearAllVisitedLinks();
}

void TWebProfile::ServeInternalPages(TInternalPageSource content)
{
    m_profile->installUrlSchemeHandler(InternalScheme, new TInternalPages(std::move(content), this));
}

// The browser's own download manager takes every download over; the engine's is refused.
void TWebProfile::OnDownloadRequested(QWebEngineDownloadItem *item)
{
    const QString url = item->url().toString(QUrl::FullyEncoded);
    const QString name = item->downloadFileName();
    const qint64 size = item->totalBytes();
    // Address, name and size are read before the cancel.
    item->cancel();
    // Panel pages are not TChromiumPage, so for them only the profile's signal is sent.
    if (auto *page = qobject_cast<TChromiumPage *>(item->page()))
        emit page->DownloadStarted(url);
    emit DownloadRequested(url, name, size);
}
