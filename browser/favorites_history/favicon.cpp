#include "browser/favorites_history/favicon.h"

#include "common/curl_easy.h"
#include "common/global.h"
#include "common/messages.h"
#include "common/qrn_function.h"

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QRunnable>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace
{

constexpr int MaxIconBytes = 1024 * 1024;
// Icon fetches running at once; the others wait in the pool's queue.
constexpr int FetchThreads = 4;

// Who waits for which icon file, which files could not be had in this run and which hold the
// icon an engine gave, so that one file is fetched by one thread at a time and never twice.
class TFaviconState
{
public:
    enum class TAnswer { Ready, Failed, Start, Running };

    TAnswer Request(const QString &iconFile, QObject *receiver, int kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto running = m_waiting.find(iconFile);
        if (running == m_waiting.end()) {
            if (QFileInfo::exists(iconFile))
                return TAnswer::Ready;
            if (m_failed.count(iconFile))
                return TAnswer::Failed;
        }
        Watch(receiver);
        std::vector<TWaiter> &waiters = m_waiting[iconFile];
        const TWaiter waiter{receiver, kind};
        if (std::find(waiters.begin(), waiters.end(), waiter) == waiters.end())
            waiters.push_back(waiter);
        return running == m_waiting.end() ? TAnswer::Start : TAnswer::Running;
    }

    // Ends the fetch of a file; when it is ready every waiter still alive gets 2035.
    void Finish(const QString &iconFile, bool ready)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!ready)
            m_failed.insert(iconFile);
        const auto found = m_waiting.find(iconFile);
        if (found == m_waiting.end())
            return;
        if (ready) {
            for (const TWaiter &waiter : found->second)
                PostMessage(waiter.receiver, WM_FAVICON_READY, waiter.kind);
        }
        m_waiting.erase(found);
    }

    // True the first time in this run that an engine's icon is stored for the file.
    bool TakeEngineIcon(const QString &iconFile)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failed.erase(iconFile);
        return m_fromEngine.insert(iconFile).second;
    }

    bool HasEngineIcon(const QString &iconFile)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_fromEngine.count(iconFile) > 0;
    }

private:
    struct TWaiter {
        QObject *receiver;
        int kind;
        bool operator==(const TWaiter &other) const
        {
            return receiver == other.receiver && kind == other.kind;
        }
    };

    // A receiver is dropped under the lock as it is destroyed, so no fetch posts to freed memory.
    void Watch(QObject *receiver)
    {
        if (!m_watched.insert(receiver).second)
            return;
        QObject::connect(receiver, &QObject::destroyed, [this, receiver] { Forget(receiver); });
    }

    void Forget(QObject *receiver)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_watched.erase(receiver);
        for (auto &entry : m_waiting) {
            std::vector<TWaiter> &waiters = entry.second;
            waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                         [receiver](const TWaiter &w) { return w.receiver == receiver; }),
                          waiters.end());
        }
    }

    std::mutex m_lock;
    std::map<QString, std::vector<TWaiter>> m_waiting;
    std::set<QString> m_failed;
    std::set<QString> m_fromEngine;
    std::set<QObject *> m_watched;
};

// Deliberately never destroyed: a fetch may still be running while the process exits.
TFaviconState &State()
{
    static TFaviconState *const state = new TFaviconState;
    return *state;
}

QThreadPool &FetchPool()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(FetchThreads);
        return created;
    }();
    return *pool;
}

// The addresses to try, in order, without empty or repeated ones.
QStringList Candidates(const QString &pageUrl, const QString &iconUrl)
{
    if (!iconUrl.isEmpty())
        return {iconUrl};
    const QString root = UrlRoot(pageUrl);
    const QString directory = UrlDirectory(pageUrl);
    const QString domain = DomainKey(pageUrl);
    const QString candidates[] = {
        root.isEmpty() ? QString() : root + QStringLiteral("favicon.ico"),
        directory.isEmpty() ? QString() : directory + QStringLiteral("favicon.ico"),
        domain.isEmpty() ? QString()
                         : QStringLiteral("http://www.") + domain + QStringLiteral("/favicon.ico"),
    };
    QStringList list;
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && !list.contains(candidate))
            list.append(candidate);
    }
    return list;
}

// The body of one candidate when it is an icon: a success status and at least one zero byte
// (icons have them, HTML error pages do not). Empty otherwise.
QByteArray FetchIcon(const QString &url)
{
    const TCurlEasy curl = NewCurlEasy();
    if (!curl)
        return QByteArray();
    TCappedBody body(MaxIconBytes);
    CURL *handle = curl.get();
    ConfigureSecureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    CollectBody(handle, body);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK || status < 200 || status >= 300 || !body.Bytes.contains('\0'))
        return QByteArray();
    return body.Bytes;
}

// Replaced in one step, so the interface thread never reads a half-written icon.
bool WriteIconFile(const QString &iconFile, const QByteArray &bytes)
{
    QSaveFile file(iconFile);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void Fetch(const QString &iconFile, const QStringList &candidates)
{
    bool ready = false;
    try {
        for (const QString &url : candidates) {
            const QByteArray icon = FetchIcon(url);
            if (icon.isEmpty())
                continue;
            // The engine's own icon, stored meanwhile, stays.
            ready = State().HasEngineIcon(iconFile) || WriteIconFile(iconFile, icon);
            break;
        }
    } catch (...) {
        // A failed fetch leaves the default icon; nothing may escape the pool's thread.
    }
    State().Finish(iconFile, ready);
}

bool IsBlank(const QString &pageUrl)
{
    return pageUrl.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FaviconFile(const QString &pageUrl)
{
    return ProductDataFolder.isEmpty() ? QString() : ProductDataFolder + FaviconFileName(pageUrl);
}

bool RequestFavicon(const QString &pageUrl, int kind, QObject *receiver, const QString &iconUrl)
{
    const QString iconFile = FaviconFile(pageUrl);
    if (!receiver || iconFile.isEmpty() || IsBlank(pageUrl))
        return false;
    switch (State().Request(iconFile, receiver, kind)) {
    case TFaviconState::TAnswer::Ready: PostMessage(receiver, WM_FAVICON_READY, kind); return false;
    case TFaviconState::TAnswer::Failed: return false;
    case TFaviconState::TAnswer::Running: return true;
    case TFaviconState::TAnswer::Start: break;
    }
    const QStringList candidates = Candidates(pageUrl, iconUrl);
    FetchPool().start(QRunnable::create([iconFile, candidates] {
        QThread::currentThread()->setPriority(QThread::LowestPriority);
        Fetch(iconFile, candidates);
    }));
    return true;
}

bool StoreEngineFavicon(const QString &pageUrl, const QIcon &icon, int kind, QObject *receiver)
{
    const QString iconFile = FaviconFile(pageUrl);
    if (icon.isNull() || iconFile.isEmpty() || IsBlank(pageUrl))
        return false;
    if (State().TakeEngineIcon(iconFile)) {
        // The largest size the engine has; a tab shows it at 16 pixels.
        QSize size(32, 32);
        for (const QSize &available : icon.availableSizes())
            size = size.expandedTo(available);
        const QImage image = icon.pixmap(size).toImage();
        QSaveFile file(iconFile);
        if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return false;
    }
    if (receiver)
        PostMessage(receiver, WM_FAVICON_READY, kind);
    return true;
}

bool WaitForFaviconFetches(int msecs)
{
    return FetchPool().waitForDone(msecs);
}
