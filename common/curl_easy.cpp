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

size_t AppendToByteArray(char *data, size_t size, size_t count, void *byteArray)
{
    static_cast<QByteArray *>(byteArray)->append(data, static_cast<int>(size * count));
    return size * count;
}
