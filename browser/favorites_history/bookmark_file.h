#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QWebFrame;
class TBookmarkPage;
class TFavorites;

// Reloads the favorites and writes them as a bookmark file in code page 936 with CR LF line ends.
// Names and addresses are written as stored. False when the file cannot be created or written.
bool ExportFavs(TFavorites &favorites, const QString &fileName);

// Adds every link of a loaded bookmark document, in document order, whose address is not stored
// yet, with the link's FAV_POS as ranking. Stops with false at the first new link without FAV_POS;
// favorites added before it stay.
bool ImportFavs(TFavorites &favorites, const QWebFrame &document);

// A hidden page holding one bookmark file. Nothing in the file runs and nothing it names is
// fetched: scripts and plug-ins are off, every network request is refused, and the page never
// navigates away from the file's own text.
class TBookmarkDocument : public QObject
{
    Q_OBJECT
public:
    explicit TBookmarkDocument(QObject *parent = nullptr);
    ~TBookmarkDocument() override;

    // Loads the file; DocumentComplete follows, with false when the file cannot be read.
    void Navigate(const QString &fileName);
    const QWebFrame &Document() const;

signals:
    void DocumentComplete(bool ok);

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TBookmarkPage> m_page;
};
