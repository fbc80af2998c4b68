/*
 * Imports bookmark links into the stored favorites, either directly through ImportLinks or on a
 * worker through TFavoritesImport. Start runs the caller's reader on a single-run TCommonThread.
 * The reader's progress callback posts scaled percentages back and returns false once Cancel has
 * set the shared atomic flag. When reading ends without cancellation or error, Writing is posted
 * and ImportLinks runs on the worker. Finished is posted last and clears m_running on the object's
 * own thread, so IsRunning stays true until that report arrives.
 */
#include "browser/favorites_history/favorites_import.h"

#include "browser/favorites_history/favorites.h"
#include "common/common_thread.h"

#include <QUrl>

namespace
{

// Reading is most of the work; the last share is the write.
constexpr int kReadShare = 90;

// Any non-empty address whose scheme is not one of these four counts as a page, including one with
// no scheme at all. The comparison ignores case, so "JavaScript:void(0)" gives "javascript" and is
// rejected.
bool LeadsToPage(const QString &url)
{
    if (url.isEmpty())
        return false;
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme != QLatin1String("javascript") && scheme != QLatin1String("vbscript") &&
           scheme != QLatin1String("data") && scheme != QLatin1String("place");
}

} // namespace

TImportResult ImportLinks(TFavorites &favorites, const QList<TBookmarkLink> &links)
{
    TImportResult result;
    QSet<QString> known = favorites.StoredUrls();
    // Computed once before the loop, so every unranked link in the source gets the same ranking
    // string.
    const QString appended = QString::number(qMax(favorites.MaxRanking(), TFavorites::kUnranked));
    QList<TFavInfo> batch;
    for (const TBookmarkLink &link : links) {
        // A ranked link's own value is trimmed and must still pass IsRanking; an unranked link
        // always takes the appended value.
        const QString ranking = link.ranked ? link.ranking.trimmed() : appended;
        // known starts with the stored addresses and gains each accepted one, so a second link to
        // the same exact address string in one source is skipped.
        if (!LeadsToPage(link.url) || known.contains(link.url) || !TFavorites::IsRanking(ranking)) {
            ++result.skipped;
            continue;
        }
        known.insert(link.url);
        TFavInfo fav;
        fav.fav_name = link.name;
        fav.fav_url = link.url;
        fav.ranking = ranking;
        batch.append(fav);
    }
    if (batch.isEmpty())
        return result;
    // The whole batch goes in one AddFavs call. On failure skipped is reset to 0, so the result
    // carries only the error and no counts.
    if (!favorites.AddFavs(batch)) {
        result.error = QStringLiteral("无法写入收藏夹数据，收藏夹没有改变。");
        result.skipped = 0;
        return result;
    }
    result.imported = batch.size();
    return result;
}

TFavoritesImport::TFavoritesImport(TFavorites &favorites, QObject *parent)
    : QObject(parent), m_favorites(favorites)
{
    // Lets TImportResult be carried by queued connections of Finished.
    qRegisterMetaType<TImportResult>();
}

TFavoritesImport::~TFavoritesImport()
{
    // Cancel sets the flag the reader polls, and wait then blocks until the worker's method has
    // returned. A worker that has already deleted itself leaves the QPointer null, so no wait
    // happens.
    Cancel();
    if (m_worker)
        m_worker->wait();
}

void TFavoritesImport::Start(TReader reader)
{
    if (IsRunning())
        return;
    // Reset before the worker exists, so a Cancel left over from an earlier run does not stop this
    // one.
    m_cancel = false;
    m_running = true;
    // Owned by itself: it deletes itself once its single run has ended.
    auto *worker = new TCommonThread;
    worker->RunCount = 1;
    worker->Interval = 0;
    worker->Synchronized = false;
    worker->SetMethod([this, reader = std::move(reader)] {
        // Reports reach this object on its own thread; the destructor waits for the worker, so
        // this outlives every report posted.
        const TBookmarkSource source = reader([this](int percent) {
            QMetaObject::invokeMethod(
                this, [this, percent] { emit Progress(percent * kReadShare / 100); }, Qt::QueuedConnection);
            return !m_cancel;
        });
        TImportResult result;
        result.error = source.error;
        result.cancelled = source.cancelled;
        if (!source.cancelled && source.error.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this] { emit Writing(); }, Qt::QueuedConnection);
            // Runs on the worker thread, so m_favorites is used from there.
            result = ImportLinks(m_favorites, source.links);
        }
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_running = false;
                emit Finished(result);
            },
            Qt::QueuedConnection);
    });
    m_worker = worker;
    worker->start();
}

void TFavoritesImport::Cancel()
{
    m_cancel = true;
}
