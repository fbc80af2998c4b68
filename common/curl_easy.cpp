#include "common/curl_easy.h"

TCurlEasy NewCurlEasy()
{
    // Never torn down: detached worker threads may still use libcurl while the process exits.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised)
    return TCurlEasy(curl_easy_init());
}

void ConfigureSecureGet(CURL *handle, const QByteArray &address, const char *agent)
{
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

namespace
{

// libcurl's write callback: returning less than it was given ends the transfer.
size_t AppendCapped(char *data, size_t size, size_t count, void *userData) noexcept
{
    auto *body = static_cast<TCappedBody *>(userData);
    const size_t bytes = size * count;
    if (bytes > size_t(body->Limit - body->Bytes.size()))
        return 0;
    try {
        body->Bytes.append(data, int(bytes));
    } catch (...) {
        return 0;
    }
    return bytes;
}

} // namespace

void CollectBody(CURL *handle, TCappedBody &body)
{
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendCapped);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // A body announced as longer is refused before it starts.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(body.Limit));
}
