/*
 * Helpers shared by the download code's HTTP requests: the address as it goes on the wire, and
 * parsing of the header lines and Content-Range values that libcurl hands to a header callback.
 */
#include "browser/downloads/download_http.h"

#include <QUrl>

const char DownloadUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                 "Chrome/39.0.2171.95 Safari/537.36";

QByteArray DownloadRequestAddress(const QString &url)
{
    return QUrl(url, QUrl::TolerantMode).toEncoded();
}

TContentRange ParseContentRange(const QByteArray &value)
{
    TContentRange range;
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return range;
    const int dash = text.indexOf('-');
    const int slash = text.indexOf('/');
    if (dash < 0 || slash < dash)
        return range;
    bool firstOk = false;
    range.first = text.mid(6, dash - 6).trimmed().toLongLong(&firstOk);
    const QByteArray total = text.mid(slash + 1).trimmed();
    bool totalOk = total == "*";
    if (!totalOk)
        range.total = total.toLongLong(&totalOk);
    range.valid = firstOk && totalOk;
    return range;
}

THeaderLine ReadHeaderLine(const char *data, size_t length)
{
    const QByteArray line = QByteArray(data, int(length)).trimmed();
    THeaderLine header;
    // A status line such as "HTTP/1.1 206 Partial Content" marks a new response and yields no
    // name.
    header.startsResponse = line.startsWith("HTTP/");
    const int colon = line.indexOf(':');
    // colon > 0 requires a non-empty name. A blank line or a line without a colon yields an empty
    // name and value.
    if (!header.startsResponse && colon > 0) {
        header.name = line.left(colon).trimmed().toLower();
        header.value = line.mid(colon + 1).trimmed();
    }
    return header;
}
