#include "browser/store/history_text_indexer.h"

#include "browser/store/db.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace
{

// Rows, pages or blocks of a kind's first step, and the fewest a step does: small against the
// cost of a commit.
constexpr int FirstAmount = 100;
// A step that held the lock less than this long is followed by a bigger one, one that held it
// longer than the second by a smaller one. A commit costs about the same for any number of rows
// (on a slow disk, most of the step), so the size is not made proportional to the time.
constexpr double GrowBelowMs = 20;
constexpr double ShrinkAboveMs = 35;

} // namespace

THistoryTextIndexer::THistoryTextIndexer(TDb &db) : m_db(db), m_thread([this] { Run(); })
{
}

THistoryTextIndexer::~THistoryTextIndexer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

THistoryTextIndexer::TFigures THistoryTextIndexer::Figures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_figures;
}

void THistoryTextIndexer::Run()
{
    using Ms = std::chrono::duration<double, std::milli>;
    const auto start = std::chrono::steady_clock::now();
    // Each kind of work costs its own time per unit, so each has its own size.
    std::map<TIndexStep, int> amounts;
    const auto amountOf = [&amounts](TIndexStep kind) {
        return amounts.emplace(kind, FirstAmount).first->second;
    };
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stop) {
        guard.unlock();
        double heldMs = 0;
        const TIndexStep step = m_db.BuildHistoryTextIndex(amountOf, &heldMs);
        guard.lock();
        m_figures.holdsMs[step].push_back(heldMs);
        if (step == TIndexStep::Done || step == TIndexStep::Failed) {
            m_figures.complete = step == TIndexStep::Done;
            break;
        }
        ++m_figures.steps;
        int &amount = amounts[step];
        amount = heldMs < GrowBelowMs     ? amount + amount / 2
                 : heldMs > ShrinkAboveMs ? std::max(FirstAmount, amount / 2)
                                          : amount;
        m_wake.wait_for(guard, Ms(heldMs / 2 + 1), [this] { return m_stop; });
    }
    m_figures.ended = true;
    m_figures.totalMs = Ms(std::chrono::steady_clock::now() - start).count();
}
