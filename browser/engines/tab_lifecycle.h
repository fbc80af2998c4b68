#pragma once

#include <QtGlobal>

#include <vector>

// What the choice of tabs to freeze and to discard knows of one tab.
struct TTabUse {
    int Id = 0;
    qint64 LastSeenMs = 0; // when the user last looked at it
    bool Visible = false;
    bool Frozen = false;
    bool Discarded = false;
    bool MustStay = false; // sound playing, a form typed into, a download it started running
};

// Tabs not looked at for freezeAfterMs, visible or frozen or discarded ones left out.
std::vector<int> TabsToFreeze(const std::vector<TTabUse> &tabs, qint64 nowMs, qint64 freezeAfterMs);

// While memory is over its budget, the next tab to discard: the least recently seen of those
// neither visible, nor already discarded, nor to stay; 0 when there is none.
int TabToDiscard(const std::vector<TTabUse> &tabs);
