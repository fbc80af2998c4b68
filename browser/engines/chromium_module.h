#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class QUrl;
class QWidget;
class TChromiumEngine;

// Gives the HTML of one of the browser's own pages to answer, at once or later on the interface
// thread; nothing for an address that names none.
using TInternalPageSource =
    std::function<void(const QUrl &url, std::function<void(const QByteArray &html)> answer)>;

// A Chromium profile: the storage, cache and downloads its engines and views share.
class TChromiumProfile : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TChromiumEngine *NewEngine(QWidget *parent) = 0;
    // Cookies, HTTP cache and visited links.
    virtual void ClearCookiesAndSiteData() = 0;
    // Serves the browser's own pages (InternalScheme) from content, asked each time such a page loads.
    virtual void ServeInternalPages(TInternalPageSource content) = 0;

signals:
    // A page started a download; the profile's own download was refused.
    void DownloadRequested(const QString &url, const QString &fileName, qint64 totalSize);
};

// What a service panel shows.
struct TPanelSource {
    QString BaseUrl;         // the service's address, ending with "/"
    QString Path;            // the page below it
    bool Bridge = false;     // the service's pages may ask for compatibility-engine tabs
    QString UnreachablePage; // shown instead of the engine's error page when the page cannot load
};

// What the Chromium module offers. Everything that uses the Chromium engine's libraries lives
// in that module, so a browser that never shows a Chromium page never maps them.
class TChromiumModule
{
public:
    // A profile that keeps its data in storageFolder, or nothing on disk when that is empty.
    virtual TChromiumProfile *NewProfile(const QString &storageFolder, QObject *parent) = 0;
    // The web view of a service panel, in `profile` (the shared default one when null). With
    // source.Bridge, a page of the service may ask the main window for an IE tab through a
    // script dialog starting "QUORIN:" (message 2026); the panel then closes with the OK result.
    virtual QWidget *NewPanelView(QDialog *panel, QObject *mainWindow, const TPanelSource &source,
                                  TChromiumProfile *profile) = 0;

protected:
    ~TChromiumModule() = default;
};

// The module, loaded on the first call from the program folder (or already linked in).
// Null when it cannot be loaded; `error` then says why.
TChromiumModule *ChromiumModule(QString *error = nullptr);
// What the user is told when the module cannot be loaded.
QString ChromiumUnavailableText();
