/*
 * Runs the chosen trace-clearing steps in a fixed order through operations the caller supplies,
 * checking the shared stop flag before every step and before every deleted file.
 */
#include "browser/tools/trace_cleaner.h"

#include "common/qrn_function.h"

#include <QFile>
#include <QStringList>

void DeleteFiles(const QString &folder, const QString &mask, const std::atomic<bool> &stop)
{
    // With no folder name, nothing is searched or deleted.
    if (folder.isEmpty())
        return;
    QStringList files;
    FindFiles(folder, mask, &files);
    for (const QString &file : files) {
        // Checked before each file, so a stop part way through leaves the remaining files in
        // place.
        if (stop)
            return;
        QFile::remove(file);
    }
}

bool CleanTraces(const TTraceChoice &choice, const TTraceTargets &targets, const std::atomic<bool> &stop)
{
    // An unset operation is skipped, so a caller may leave any target empty.
    const auto run = [](const std::function<void()> &step) {
        if (step)
            step();
    };
    if (stop)
        return false;
    if (choice.BrowserPage) {
        run(targets.ClearHistory);
        run(targets.ClearPages);
    }
    if (stop)
        return false;
    if (choice.DownloadLog)
        run(targets.ClearDownloadRecords);
    if (stop)
        return false;
    if (choice.Cache) {
        run(targets.ClearEngineCache);
        DeleteFiles(targets.IconFolder, QStringLiteral("*.ico"), stop);
    }
    if (stop)
        return false;
    // The address-box suggestions come from the history: cleared already with the pages.
    if (choice.AddressHistory && !choice.BrowserPage)
        run(targets.ClearHistory);
    if (stop)
        return false;
    if (choice.Cookie)
        run(targets.ClearCookiesAndSiteData);
    // Still false when stop was set during the cookie step, even though that step ran.
    return !stop;
}
