#include "browser/favorites_history/bookmark_file.h"

#include "browser/favorites_history/favorites.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace
{

QTextCodec *Gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

class TRefusingNetworkAccess : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &, QIODevice *outgoingData) override
    {
        // A request without an address fails at once and reaches no one.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(), outgoingData);
    }
};

// The address a link leads to: an absolute href as written, a relative one resolved against the
// document's base (its own location, or its <base>).
QString ResolvedHref(const QWebElement &link, const QUrl &base)
{
    const QString href = link.attribute(QStringLiteral("href")).trimmed();
    if (href.isEmpty() || !QUrl(href).isRelative())
        return href;
    return base.resolved(QUrl(href)).toString(QUrl::FullyEncoded);
}

} // namespace

class TBookmarkPage : public QWebPage
{
public:
    explicit TBookmarkPage(QNetworkAccessManager *network)
    {
        setNetworkAccessManager(network);
        QWebSettings *s = settings();
        s->setAttribute(QWebSettings::JavascriptEnabled, false);
        s->setAttribute(QWebSettings::PluginsEnabled, false);
        s->setAttribute(QWebSettings::JavaEnabled, false);
        s->setAttribute(QWebSettings::AutoLoadImages, false);
        s->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    }

    void Show(const QString &html, const QUrl &location)
    {
        m_expectingLoad = true;
        mainFrame()->setHtml(html, location);
    }

protected:
    // Only the text handed over by Show is loaded; sub-frames, refreshes and links go nowhere.
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &, NavigationType) override
    {
        const bool accept = m_expectingLoad && frame == mainFrame();
        m_expectingLoad = false;
        return accept;
    }

private:
    bool m_expectingLoad = false;
};

bool ExportFavs(TFavorites &favorites, const QString &fileName)
{
    favorites.LoadFavs();
    QStringList lines{
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"),
        QStringLiteral("<!-- This is an automatically generated file."),
        QStringLiteral("It will be read and overwritten."),
        QStringLiteral("Do Not Edit! -->"),
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html\">"),
        QStringLiteral("<TITLE>Bookmarks</TITLE>"),
        QStringLiteral("<H1>Bookmarks</H1>"),
        QStringLiteral("<DL>"),
        QStringLiteral("<p>"),
    };
    for (const TFavInfo &fav : favorites.Favs())
        lines.append(QStringLiteral("<DT><A HREF=\"%1\" FAV_POS=\"%2\" >%3</A>")
                         .arg(fav.fav_url, fav.ranking, fav.fav_name));
    lines.append(QStringLiteral("</DL>"));
    lines.append(QStringLiteral("</p>"));

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = Gbk()->fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool ImportFavs(TFavorites &favorites, const QWebFrame &document)
{
    const QString favPos = QStringLiteral("FAV_POS");
    const QUrl base = document.baseUrl();
    for (const QWebElement &link : document.documentElement().findAll(QStringLiteral("a"))) {
        const QString href = ResolvedHref(link, base);
        if (favorites.FavExists(href))
            continue;
        if (!link.hasAttribute(favPos))
            return false;
        // A FAV_POS that is no number is not stored; the walk goes on.
        favorites.AddFav(link.toPlainText(), href, link.attribute(favPos));
    }
    return true;
}

TBookmarkDocument::TBookmarkDocument(QObject *parent)
    : QObject(parent), m_network(std::make_unique<TRefusingNetworkAccess>()),
      m_page(std::make_unique<TBookmarkPage>(m_network.get()))
{
    connect(m_page.get(), &QWebPage::loadFinished, this, &TBookmarkDocument::DocumentComplete);
}

TBookmarkDocument::~TBookmarkDocument() = default;

void TBookmarkDocument::Navigate(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QTimer::singleShot(0, this, [this] { emit DocumentComplete(false); });
        return;
    }
    const QByteArray bytes = file.readAll();
    // Our own files carry no character set and are in code page 936; other browsers declare theirs.
    const QString html = QTextCodec::codecForHtml(bytes, Gbk())->toUnicode(bytes);
    m_page->Show(html, QUrl::fromLocalFile(fileName));
}

const QWebFrame &TBookmarkDocument::Document() const
{
    return *m_page->mainFrame();
}
