#pragma once

#include <QString>

#include <functional>

class QObject;

// The whole size of the file at url as a download of it sees it: the total a ranged answer
// names, else the length of a whole answer; 0 when the server names none or cannot be asked.
// Only the headers are read. Blocks its caller; callable from any thread.
qint64 FetchDownloadSize(const QString &url);

// The same on a worker thread; show gets a known size (> 0) on receiver's thread, and never
// once receiver is gone.
void AskDownloadSize(const QString &url, QObject *receiver, std::function<void(qint64)> show);
