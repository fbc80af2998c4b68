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

// One line of a response's header as libcurl hands it over. Each response of a redirect chain
// starts with its status line; a field's name is lower-case.
struct THeaderLine {
    bool startsResponse = false;
    QByteArray name;
    QByteArray value;
};

THeaderLine ReadHeaderLine(const char *data, size_t length);
