#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

// What message 2035 tells its receiver (its WParam).
enum TFaviconKind : int {
    FaviconOfFavorite = 0, // restart the favorites refresh timer
    FaviconOfTab = 1,      // repaint the tab strip
};

// The icon file of a page address: ProductDataFolder + FaviconFileName(address);
// empty while ProductDataFolder is unset.
QString FaviconFile(const QString &pageUrl);

class TFavIconDownload;

// Asks for the icon of a page on behalf of receiver. Nothing happens for "about:blank"
// (any letter case); an existing icon file posts 2035 (WParam = kind) at once; otherwise a
// TFavIconDownload fetches the file and posts 2035 when it is ready. A request for an icon
// that is already being fetched waits for that fetch instead of starting another.
// Called on the user-interface thread. Returns the fetch it started, if any.
QPointer<TFavIconDownload> RequestFavicon(const QString &pageUrl, int kind, QObject *receiver);

// Fetches one missing icon file on its own low-priority thread, tells whoever waits for it
// and deletes itself. Never touches a widget.
class TFavIconDownload : public QThread
{
    Q_OBJECT

protected:
    void run() override;

private:
    TFavIconDownload(const QString &pageUrl, const QString &iconFile);
    friend QPointer<TFavIconDownload> RequestFavicon(const QString &pageUrl, int kind, QObject *receiver);

    bool Fetch() const;
    bool TryCandidate(const QString &url) const;

    const QString m_pageUrl;
    const QString m_iconFile;
};
