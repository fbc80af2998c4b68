#include "common/http_get.h"

#include "common/curl_easy.h"

#include <QByteArray>
#include <QSaveFile>
#include <QTextCodec>

namespace
{

// No text of this kind is anywhere near as long.
constexpr int MaxTextBytes = 8 * 1024 * 1024;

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

// libcurl's write callback for a file: returning less than it was given ends the transfer.
size_t WriteToDevice(char *data, size_t size, size_t count, void *device) noexcept
{
    const qint64 bytes = qint64(size * count);
    try {
        return static_cast<QIODevice *>(device)->write(data, bytes) == bytes ? size_t(bytes) : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

QString HttpGetText(const QString &url)
{
    TCappedBody body(MaxTextBytes);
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
        CollectBody(handle, body);
        curl_easy_perform(handle); // a failure keeps what arrived before it
    }
    // Decoded in one piece so a character split between two network reads stays whole.
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec ? codec->toUnicode(body.Bytes) : QString::fromLatin1(body.Bytes);
}

bool HttpDownloadToFile(const QString &url, const QString &file)
{
    const TCurlEasy curl = NewCurlEasy();
    if (!curl)
        return false;
    // The body goes straight to disk, whatever its length; the file is replaced only when the
    // whole body arrived, else the partial copy is dropped.
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    CURL *handle = curl.get();
    ConfigureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToDevice);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<QIODevice *>(&target));
    return curl_easy_perform(handle) == CURLE_OK && target.commit();
}
