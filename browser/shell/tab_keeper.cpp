/*
 * Freezes tabs the user has not looked at for Limits.FreezeAfterMs. While the process tree's
 * private memory is over budget, it discards one tab per check. A timer runs Check every 30 s, or
 * 2 s after a discard. Show stamps the last-seen times of the tab left and the tab entered and
 * makes the entered tab's engine active. Check builds a TTabUse for each tab with a visible engine
 * and lets TabsToFreeze and TabToDiscard choose the ids. Now and MemoryKiB are replaceable members
 * set in the constructor.
 */
#include "browser/shell/tab_keeper.h"

#include "browser/downloads/download_queue.h"
#include "browser/engines/browser_tab.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_lifecycle.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/form_main.h"
#include "common/platform_integration.h"
#include "common/process_tree.h"
#include "common/qrn_const.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace
{
constexpr int kCheckIntervalMs = 30 * 1000;
// Over the budget, the next tab goes once the last one's memory has been given back.
constexpr int kRecheckIntervalMs = 2 * 1000;

qint64 MachineMemoryKiB()
{
    // For example, 4,194,304 pages of 4096 bytes give 4,194,304 × 4 = 16,777,216 KiB.
    return qint64(sysconf(_SC_PHYS_PAGES)) * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

TTabLimits ReadTabLimits()
{
    const QSettings file(ProgramSettingsFile(), QSettings::IniFormat);
    TTabLimits limits;
    bool ok = false;
    // ok turns false for a missing or non-numeric value; a value of zero or below keeps the
    // ten-minute default.
    const qint64 seconds = file.value(QStringLiteral("Tabs/FreezeAfterSeconds")).toLongLong(&ok);
    if (ok && seconds > 0)
        limits.FreezeAfterMs = seconds * 1000;
    const qint64 budgetMiB = file.value(QStringLiteral("Tabs/MemoryBudgetMiB")).toLongLong(&ok);
    // For example, MemoryBudgetMiB=2048 gives 2,097,152 KiB; without it, a 16 GiB machine gives
    // 4,194,304 KiB.
    limits.MemoryBudgetKiB = ok && budgetMiB > 0 ? budgetMiB * 1024 : MachineMemoryKiB() / 4;
    return limits;
}

TTabKeeper::TTabKeeper(TFormMain &form) : QObject(&form), Limits(ReadTabLimits()), m_form(form)
{
    // The lambda owns a copy of the shared pointer, so the clock lives as long as Now does.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    Now = [clock] { return clock->elapsed(); };
    MemoryKiB = [] { return ProcessTreePrivateKiB(QCoreApplication::applicationPid()); };
    connect(&m_timer, &QTimer::timeout, this, &TTabKeeper::Check);
    m_timer.start(kCheckIntervalMs);
}

void TTabKeeper::Show(TBrowserTab *tab)
{
    const qint64 now = Now();
    if (m_shown)
        m_lastSeen[m_shown] = now;
    // The sheet's Tag serves as the tab id; a null tab or sheet gives 0, so the next Show stamps
    // nothing for the tab left.
    m_shown = tab && tab->Sheet ? tab->Sheet->Tag : 0;
    if (!m_shown)
        return;
    m_lastSeen[m_shown] = now;
    // Only here does a tab become Active again; Check only freezes or discards.
    if (TEngine *engine = m_form.VisibleEngine(tab))
        engine->SetLifecycle(TLifecycle::Active);
}

void TTabKeeper::Check()
{
    if (m_form.Closing)
        return;
    const qint64 now = Now();
    const TBrowserTab *current = m_form.CurrentTab();
    std::vector<TTabUse> uses;
    std::unordered_map<int, TEngine *> engines;
    for (auto &entry : m_form.TabMap) {
        TBrowserTab &tab = *entry.second;
        TEngine *engine = m_form.VisibleEngine(&tab);
        if (!engine || !tab.Sheet)
            continue;
        TTabUse use;
        use.Id = tab.Sheet->Tag;
        // A tab opened behind the current one counts as seen when it opened.
        use.LastSeenMs = m_lastSeen.emplace(use.Id, now).first->second;
        use.Visible = &tab == current;
        use.Frozen = engine->Lifecycle() == TLifecycle::Frozen;
        use.Discarded = engine->Lifecycle() == TLifecycle::Discarded;
        use.MustStay = engine->MustStayLoaded() || PinnedByDownload(tab);
        uses.push_back(use);
        engines[use.Id] = engine;
    }
    for (const int id : TabsToFreeze(uses, now, Limits.FreezeAfterMs))
        engines[id]->SetLifecycle(TLifecycle::Frozen);

    int discarded = 0;
    // A zero id means TabToDiscard picked nothing; at most one tab is discarded per check.
    if (MemoryKiB() > Limits.MemoryBudgetKiB && (discarded = TabToDiscard(uses)))
        engines[discarded]->SetLifecycle(TLifecycle::Discarded);
    // Restarting the timer sets the next interval.
    m_timer.start(discarded ? kRecheckIntervalMs : kCheckIntervalMs);
}

// A download the page asked for holds the tab until it has run; one the manager has not taken
// up yet holds it too.
bool TTabKeeper::PinnedByDownload(TBrowserTab &tab) const
{
    if (!m_form.DownloadQueue)
        return false;
    TDownloadQueue &queue = *m_form.DownloadQueue;
    // Drops the pins whose task exists and has left Downloading; for example, with a finished and
    // b not yet queued, b stays and the tab remains pinned.
    tab.DownloadPins.erase(std::remove_if(tab.DownloadPins.begin(), tab.DownloadPins.end(),
                                          [&queue](const QString &url) {
                                              return queue.TaskExists(url) && queue.GetTask(url).finished !=
                                                                                  TDownloadInfo::Downloading;
                                          }),
                           tab.DownloadPins.end());
    return !tab.DownloadPins.isEmpty();
}
