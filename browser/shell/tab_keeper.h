#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <unordered_map>

class TFormMain;
struct TBrowserTab;

// How long a tab may go unseen before it is frozen, and the memory the browser's processes may
// hold before tabs are discarded.
struct TTabLimits {
    qint64 FreezeAfterMs = 10 * 60 * 1000;
    qint64 MemoryBudgetKiB = 0;
};

// From the settings file ([Tabs] FreezeAfterSeconds, MemoryBudgetMiB); by default ten minutes
// and a quarter of the machine's memory.
TTabLimits ReadTabLimits();

// The tabs the user does not look at: each is frozen once unseen for a while, and while the
// browser's memory is over its budget the least recently seen are discarded, one per check.
// Showing a tab brings its page back.
class TTabKeeper : public QObject
{
    Q_OBJECT
public:
    explicit TTabKeeper(TFormMain &form);

    TTabLimits Limits;
    // Monotonic milliseconds.
    std::function<qint64()> Now;
    // The private memory of the browser and all its processes, in KiB.
    std::function<qint64()> MemoryKiB;

    // The user now looks at `tab`; the tab left was seen until now.
    void Show(TBrowserTab *tab);
    void Check();

private:
    bool PinnedByDownload(TBrowserTab &tab) const;

    TFormMain &m_form;
    QTimer m_timer;
    std::unordered_map<int, qint64> m_lastSeen; // tab id -> ms
    int m_shown = 0;
};
