#include "common/http_get.h"

#include "common/curl_easy.h"

#include <QByteArray>
#include <QSaveFile>
#include <QTextCodec>

namespace
{

// The plain GETs of this file: a secure GET with generous limits.
void ConfigureGet(CURL *handle, const QByteArray &address, const char *agent)
{
    ConfigureSecureGet(handle, address, agent);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the read instead of blocking forever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
}

} // namespace

QString HttpGetText(const QString &url)
{
    QByteArray body;
    const TCurlEasy curl = NewCurlEasy();
    if (curl) {
        curl_slist *list = nullptr;
        for (const char *header : {"Cache-Control: no-cache", "Pragma: no-cache", "Connection: keep-alive"}) {
            if (curl_slist *longer = curl_slist_append(list, header))
                list = longer;
        }
        const TCurlHeaders headers(list);
        CURL *handle = curl.get();
        ConfigureGet(handle, url.toUtf8(), "QovGetIP");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToByteArray);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(handle); // a failure keeps what arrived before it
    }
    // Decoded in one piece so a character split between two network reads stays whole.
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec ? codec->toUnicode(body) : QString::fromLatin1(body);
}

bool HttpDownloadToFile(const QString &url, const QString &file)
{
    QByteArray body;
    const TCurlEasy curl = NewCurlEasy();
    if (!curl)
        return false;
    CURL *handle = curl.get();
    ConfigureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToByteArray);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(handle) != CURLE_OK)
        return false;
    QSaveFile target(file);
    return target.open(QIODevice::WriteOnly) && target.write(body) == body.size() && target.commit();
}
