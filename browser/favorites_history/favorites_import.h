#pragma once

#include "browser/favorites_history/bookmark_file.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <atomic>

class TCommonThread;
class TFavorites;

struct TImportResult {
    int imported = 0;
    int skipped = 0;
    // Why nothing was imported, for the user; empty when the source was read and written.
    QString error;
    bool cancelled = false;
};
Q_DECLARE_METATYPE(TImportResult)

// Adds the links in one transaction, in their order. Skipped: addresses already stored or met
// before in the same source, addresses that lead to no page (javascript:, data: ...), and rankings
// that are no number. Links without a ranking are appended after every stored favorite.
TImportResult ImportLinks(TFavorites &favorites, const QList<TBookmarkLink> &links);

// Reads a bookmark source and imports it on a worker thread, reporting progress; the window that
// owns it stays responsive. Destroying it cancels a running import and waits for the worker.
class TFavoritesImport : public QObject
{
    Q_OBJECT
public:
    using TReader = std::function<TBookmarkSource(const TImportProgress &progress)>;

    explicit TFavoritesImport(TFavorites &favorites, QObject *parent = nullptr);
    ~TFavoritesImport() override;

    // Ignored while an import runs.
    void Start(TReader reader);
    // Stops reading; once the links are being written the import completes.
    void Cancel();
    bool IsRunning() const { return m_running; }

signals:
    void Progress(int percent);
    // The links are being written; from here on the import can no longer be cancelled.
    void Writing();
    void Finished(const TImportResult &result);

private:
    TFavorites &m_favorites;
    QPointer<TCommonThread> m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
