#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

// The libcurl pieces every HTTP client of the program shares.

struct TCurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct TCurlHeadersDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyDeleter>;
using TCurlHeaders = std::unique_ptr<curl_slist, TCurlHeadersDeleter>;

// A response body kept in memory, never longer than Limit bytes.
struct TCappedBody {
    explicit TCappedBody(int limit) : Limit(limit) {}
    const int Limit;
    QByteArray Bytes;
};

// Makes the transfer of `handle` collect its body into `body`: a longer body ends the transfer
// with an error (nothing is thrown through libcurl, also when memory runs out).
void CollectBody(CURL *handle, TCappedBody &body);

// A new transfer handle (null when libcurl cannot make one). The first call sets up libcurl for
// the whole process, once, whichever thread makes it.
TCurlEasy NewCurlEasy();

// What every GET of the program asks for: http and https only (also after a redirect),
// redirects followed, certificates verified, no signals (several threads use libcurl).
// Callers add their own redirect limit and time-outs.
void ConfigureSecureGet(CURL *handle, const QByteArray &address, const char *agent);
