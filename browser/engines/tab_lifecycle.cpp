/*
 * Picks tabs from their TTabUse records alone: those idle long enough to freeze, and the single
 * least recently seen one to discard.
 */
#include "browser/engines/tab_lifecycle.h"

std::vector<int> TabsToFreeze(const std::vector<TTabUse> &tabs, qint64 nowMs, qint64 freezeAfterMs)
{
    std::vector<int> due;
    for (const TTabUse &tab : tabs) {
        // An idle time equal to freezeAfterMs already counts: with freezeAfterMs 60000 and last
        // seen at 40000, the tab is due at now 100000.
        if (!tab.Visible && !tab.Frozen && !tab.Discarded && nowMs - tab.LastSeenMs >= freezeAfterMs)
            due.push_back(tab.Id);
    }
    return due;
}

int TabToDiscard(const std::vector<TTabUse> &tabs)
{
    const TTabUse *oldest = nullptr;
    for (const TTabUse &tab : tabs) {
        if (!tab.Visible && !tab.Discarded && !tab.MustStay &&
            (!oldest || tab.LastSeenMs < oldest->LastSeenMs))
            oldest = &tab;
    }
    return oldest ? oldest->Id : 0;
}
