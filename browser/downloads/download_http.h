#pragma once

#include <QByteArray>
#include <QString>

// What every HTTP request about a download shares.

extern const char DownloadUserAgent[];

// The address as sent. Rows stored before addresses were kept encoded may still hold blanks or
// Chinese characters; an encoded address passes unchanged.
QByteArray DownloadRequestAddress(const QString &url);

// "bytes first-last/total" of a 206 response; total is -1 when the server writes "*".
struct TContentRange {
    bool valid = false;
    qint64 first = -1;
    qint64 total = -1;
};

TContentRange ParseContentRange(const QByteArray &value);
