#include "browser/favorites_history/favicon.h"

#include "common/messages.h"
#include "common/curl_easy.h"
#include "common/global.h"
#include "common/http_get.h"
#include "common/qrn_function.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace
{

constexpr int MaxIconBytes = 1024 * 1024;

// Who waits for which icon file, so that one file is fetched by one thread at a time.
class TFaviconWaiters
{
public:
    enum class TAnswer { Ready, Start, Running };

    TAnswer Request(const QString &iconFile, QObject *receiver, int kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto running = m_waiting.find(iconFile);
        if (running == m_waiting.end() && QFileInfo::exists(iconFile))
            return TAnswer::Ready;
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
        const auto found = m_waiting.find(iconFile);
        if (found == m_waiting.end())
            return;
        if (ready) {
            for (const TWaiter &waiter : found->second)
                PostMessage(waiter.receiver, WM_FAVICON_READY, waiter.kind);
        }
        m_waiting.erase(found);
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
    std::set<QObject *> m_watched;
};

TFaviconWaiters &Waiters()
{
    // Deliberately never destroyed: a fetch thread may still finish while the process exits.
    static TFaviconWaiters *const waiters = new TFaviconWaiters;
    return *waiters;
}

// The addresses to try, in order, without empty or repeated ones.
QStringList Candidates(const QString &pageUrl, const QString &html)
{
    const QString root = UrlRoot(pageUrl);
    const QString directory = UrlDirectory(pageUrl);
    const QString domain = DomainKey(pageUrl);
    const QString candidates[] = {
        FindFaviconLink(pageUrl, html),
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

size_t AppendCapped(char *data, size_t size, size_t count, void *userData)
{
    auto *body = static_cast<QByteArray *>(userData);
    const size_t bytes = size * count;
    if (body->size() + bytes > size_t(MaxIconBytes))
        return 0; // ends the transfer: no icon is that large
    body->append(data, int(bytes));
    return bytes;
}

} // namespace

QString FaviconFile(const QString &pageUrl)
{
    return ProductDataFolder.isEmpty() ? QString() : ProductDataFolder + FaviconFileName(pageUrl);
}

QPointer<TFavIconDownload> RequestFavicon(const QString &pageUrl, int kind, QObject *receiver)
{
    const QString iconFile = FaviconFile(pageUrl);
    if (!receiver || iconFile.isEmpty() ||
        pageUrl.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return nullptr;
    switch (Waiters().Request(iconFile, receiver, kind)) {
    case TFaviconWaiters::TAnswer::Ready: PostMessage(receiver, WM_FAVICON_READY, kind); return nullptr;
    case TFaviconWaiters::TAnswer::Running: return nullptr;
    case TFaviconWaiters::TAnswer::Start: break;
    }
    // Owned by itself: deleted once its run has ended.
    auto *download = new TFavIconDownload(pageUrl, iconFile);
    QObject::connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start(QThread::LowestPriority);
    return download;
}

TFavIconDownload::TFavIconDownload(const QString &pageUrl, const QString &iconFile)
    : m_pageUrl(pageUrl), m_iconFile(iconFile)
{
}

void TFavIconDownload::run()
{
    bool ready = false;
    try {
        ready = Fetch();
    } catch (...) {
        // A failed fetch leaves the default icon; nothing may escape the thread.
    }
    Waiters().Finish(m_iconFile, ready);
}

bool TFavIconDownload::Fetch() const
{
    const QStringList candidates = Candidates(m_pageUrl, HttpGetText(m_pageUrl));
    return std::any_of(candidates.begin(), candidates.end(),
                       [this](const QString &url) { return TryCandidate(url); });
}

// Downloads url into the icon file. Whatever arrives is kept, so a refused answer stops later
// fetches of the same address; it counts only with a success status and at least one zero byte
// (icons have them, HTML error pages do not).
bool TFavIconDownload::TryCandidate(const QString &url) const
{
    const TCurlEasy curl = NewCurlEasy();
    if (!curl)
        return false;

    QByteArray body;
    CURL *handle = curl.get();
    ConfigureSecureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendCapped);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

    if (body.isEmpty())
        return false;
    // Replaced in one step, so the user-interface thread never reads a half-written icon.
    QSaveFile file(m_iconFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return false;
    return result == CURLE_OK && status >= 200 && status < 300 && !IsFileAllNonZero(m_iconFile);
}
