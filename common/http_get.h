#pragma once

#include <QString>

// A plain GET of `url` (agent "QovGetIP", never from a cache, redirects followed, certificates
// verified), the body read as GBK text. Blocks its caller; callable from any thread. On any
// failure the result is what was received so far, empty when nothing; at most 8 MiB are read.
QString HttpGetText(const QString &url);

// Downloads `url` (http or https, certificates verified) into `file`, writing the body to disk
// as it arrives (a picture of any size needs no memory for it), and replaces the file only when
// the whole body arrived with a success status. Blocks its caller; callable from any thread.
bool HttpDownloadToFile(const QString &url, const QString &file);
