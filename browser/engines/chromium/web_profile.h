#pragma once

#include "browser/engines/chromium_module.h"

class QWebEngineDownloadItem;
class QWebEngineProfile;
class TRequestHeaders;

// A Chromium profile whose requests ask for Chinese pages and whose downloads go to the
// browser's own download manager.
class TWebProfile : public TChromiumProfile
{
    Q_OBJECT
public:
    // Keeps its data in storageFolder; nothing on disk when that is empty.
    TWebProfile(const QString &storageFolder, QObject *parent);
    ~TWebProfile() override;

    QWebEngineProfile *Profile() const { return m_profile; }

    TChromiumEngine *NewEngine(QWidget *parent) override;
    void ClearCookiesAndSiteData() override;
    void ServeInternalPages(TInternalPageSource content) override;

private:
    void OnDownloadRequested(QWebEngineDownloadItem *item);

    QWebEngineProfile *m_profile;
    TRequestHeaders *m_requestHeaders;
};
