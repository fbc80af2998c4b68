// The clear-traces window, handed the stores and the engines' own clearing.
#include "browser/downloads/download_queue.h"
#include "browser/engines/engine_data.h"
#include "browser/engines/ie_host.h"
#include "browser/engines/profile_slot.h"
#include "browser/favorites_history/page_log.h"
#include "browser/shell/form_main.h"
#include "browser/tools/form_clear_cache.h"
#include "common/global.h"

#include <QMetaObject>

void TFormMain::NDeleteCacheClick()
{
    // The stores arrive with start-up message 2030.
    if (Closing || !History || !PageLog || !DownloadQueue)
        return;
    TTraceTargets targets;
    targets.ClearHistory = [history = History.get()] { history->ClearHistory(); };
    targets.ClearPages = [pages = PageLog.get()] { pages->ClearPages(); };
    targets.ClearDownloadRecords = [queue = DownloadQueue.get()] { queue->ClearRecords(); };
    // The window outlives the dialog, which waits for its worker; the engines are cleared on
    // this thread, after the worker has handed the work over.
    targets.ClearEngineCache = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Nothing is kept in memory before the first compatibility page.
                if (m_ieHost)
                    m_ieHost->ClearCaches();
            },
            Qt::QueuedConnection);
    };
    // This process's engines clear their own storage; the storage of windows closed meanwhile
    // goes from here.
    targets.ClearCookiesAndSiteData = [this, slot = m_profileSlot.get()] {
        QMetaObject::invokeMethod(
            this, [this] { ClearCookiesAndSiteData(ChromiumProfile(), IeHost()); }, Qt::QueuedConnection);
        slot->ClearFreeSlots();
    };
    targets.IconFolder = ProductDataFolder;
    TFormClearCache dialog(this, *m_config, std::move(targets));
    dialog.exec();
}
