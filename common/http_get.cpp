#include "common/http_get.h"

#include <QByteArray>
#include <QSaveFile>
#include <QTextCodec>

#include <curl/curl.h>

#include <memory>

namespace
{

// libcurl's global state is set up once for the whole process and deliberately never torn
// down: detached worker threads may still be using it while the process exits.
void EnsureCurlInitialised()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised)
}

size_t AppendBody(char *data, size_t size, size_t count, void *userData)
{
    static_cast<QByteArray *>(userData)->append(data, int(size * count));
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The settings every GET of the program shares.
void ConfigureGet(CURL *handle, const QByteArray &address, const char *agent)
{
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // required when several threads use libcurl
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the read instead of blocking forever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
}

} // namespace

QString HttpGetText(const QString &url)
{
    EnsureCurlInitialised();
    QByteArray body;
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (curl) {
        curl_slist *list = nullptr;
        for (const char *header : {"Cache-Control: no-cache", "Pragma: no-cache", "Connection: keep-alive"}) {
            if (curl_slist *longer = curl_slist_append(list, header))
                list = longer;
        }
        const std::unique_ptr<curl_slist, HeaderListDeleter> headers(list);
        CURL *handle = curl.get();
        ConfigureGet(handle, url.toUtf8(), "QovGetIP");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(handle); // a failure keeps what arrived before it
    }
    // Decoded in one piece so a character split between two network reads stays whole.
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec ? codec->toUnicode(body) : QString::fromLatin1(body);
}

bool HttpDownloadToFile(const QString &url, const QString &file)
{
    EnsureCurlInitialised();
    QByteArray body;
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    CURL *handle = curl.get();
    ConfigureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(handle) != CURLE_OK)
        return false;
    QSaveFile target(file);
    return target.open(QIODevice::WriteOnly) && target.write(body) == body.size() && target.commit();
}
