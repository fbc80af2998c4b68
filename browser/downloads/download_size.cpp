/*
 * Learns a file's size with a ranged GET for byte 0 alone, reading only the headers and refusing
 * the body. A 206 answer's size comes from the last Content-Range seen after redirects. Any other
 * answer falls back to the length of a 200. AskDownloadSize runs the same request once on a
 * TCommonThread. It hands a positive result to the application object's thread, where a QPointer
 * check drops it if the receiver has been destroyed.
 */
#include "browser/downloads/download_size.h"

#include "browser/downloads/download_http.h"
#include "common/common_thread.h"
#include "common/curl_easy.h"

#include <QCoreApplication>
#include <QPointer>

namespace
{

// Bounds the whole transfer, redirects included.
constexpr long AskSeconds = 15;

struct TSizeHeaders {
    QByteArray ContentRange;
};

// Returning a count other than size * count makes libcurl abort the transfer, so an exception ends
// the request instead of escaping into C code.
size_t KeepHeader(char *data, size_t size, size_t count, void *headers) noexcept
try {
    const THeaderLine header = ReadHeaderLine(data, size * count);
    auto *kept = static_cast<TSizeHeaders *>(headers);
    // Each status line clears the kept value. After a redirect chain, only the final response's
    // Content-Range counts.
    if (header.startsResponse)
        kept->ContentRange.clear();
    else if (header.name == "content-range")
        kept->ContentRange = header.value;
    return size * count;
} catch (...) {
    return 0;
}

// The body is not wanted: its first bytes end the transfer.
size_t RefuseBody(char *, size_t, size_t, void *) noexcept
{
    // Returning 0 makes libcurl stop with CURLE_WRITE_ERROR, which the caller accepts as the
    // normal end.
    return 0;
}

} // namespace

qint64 FetchDownloadSize(const QString &url)
{
    TCurlEasy curl = NewCurlEasy();
    if (!curl)
        return 0;
    CURL *handle = curl.get();
    TSizeHeaders headers;
    // TCurlHeaders keeps the list alive until the transfer is done, because libcurl uses the
    // pointer set below without copying the list.
    TCurlHeaders request(curl_slist_append(nullptr, "Range: bytes=0-0"));
    ConfigureSecureGet(handle, DownloadRequestAddress(url), DownloadUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, request.get());
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, AskSeconds);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &KeepHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &RefuseBody);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK && result != CURLE_WRITE_ERROR)
        return 0;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status == 206) {
        const TContentRange range = ParseContentRange(headers.ContentRange);
        // A total written as "*" is -1 and becomes 0, meaning unknown.
        return range.valid && range.total > 0 ? range.total : 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A server that ignores Range answers 200 with the whole body. For example, a Content-Length
    // of 5000 gives 5000. An answer without a length reports -1 and gives 0.
    return status == 200 && length > 0 ? qint64(length) : 0;
}

void AskDownloadSize(const QString &url, QObject *receiver, std::function<void(qint64)> show)
{
    auto *worker = new TCommonThread;
    worker->Synchronized = false;
    worker->RunCount = 1;
    worker->Interval = 0;
    // The guarded pointer becomes null if the receiver is destroyed before the result arrives.
    QPointer<QObject> target(receiver);
    worker->SetMethod([url, target, show = std::move(show)] {
        const qint64 size = FetchDownloadSize(url);
        // Unknown sizes post nothing, so show is only ever called with a value above zero.
        if (size <= 0)
            return;
        // Handed to the interface thread, where the receiver may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, show, size] {
                if (target)
                    show(size);
            },
            Qt::QueuedConnection);
    });
    worker->start();
}
