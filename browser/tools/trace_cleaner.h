#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Which traces to clear: the dialog's check boxes.
struct TTraceChoice {
    bool BrowserPage = true;    // history and the log of open pages
    bool DownloadLog = true;    // download records that are not downloading
    bool Cache = true;          // the compatibility engine's cache and the cached page icons
    bool AddressHistory = true; // the address box's list (it comes from the history)
    bool Cookie = false;        // cookies of both engines, Chromium's cache and site data
};

// What the steps clear. Each operation may be called from the cleaning thread; the engine
// operations pass their work on to the interface thread themselves.
struct TTraceTargets {
    std::function<void()> ClearHistory;
    std::function<void()> ClearPages;
    std::function<void()> ClearDownloadRecords;
    std::function<void()> ClearEngineCache;
    std::function<void()> ClearCookiesAndSiteData;
    // The page icons cached there (files named "*.ico") go with the cache. The folder's other
    // files (locks of running processes, cookies, the engine's icon database) stay.
    QString IconFolder;
};

// Runs the chosen steps in order on the calling thread, testing `stop` before each step and
// before each file. True when every step ran (no stop).
bool CleanTraces(const TTraceChoice &choice, const TTraceTargets &targets, const std::atomic<bool> &stop);

// Deletes the files of a folder whose names match mask (FindFiles' rules), one by one, until
// `stop` is set. A file that cannot be deleted is skipped; the folders stay.
void DeleteFiles(const QString &folder, const QString &mask, const std::atomic<bool> &stop);
