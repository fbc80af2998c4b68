#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class TDb;
enum class TIndexStep;

// Builds the history text index of a data file in the background, on a thread of its own: each
// step is one transaction, sized by how long the steps before it held the file's lock (aiming at
// 20 to 35 ms), followed by a pause in which other threads get the lock. Ends when nothing is
// left, when a step fails (the next start goes on from there), or when it is destroyed.
class THistoryTextIndexer
{
public:
    explicit THistoryTextIndexer(TDb &db);
    // Waits for the step that is running; the rest is left for the next start.
    ~THistoryTextIndexer();
    THistoryTextIndexer(const THistoryTextIndexer &) = delete;
    THistoryTextIndexer &operator=(const THistoryTextIndexer &) = delete;

    struct TFigures {
        bool ended = false;       // nothing more will be done
        bool complete = false;    // ended with nothing left to do
        int steps = 0;            // that did work
        // How long each step held the file's lock, by what it did; the last step's under Done
        // (or Failed).
        std::map<TIndexStep, std::vector<double>> holdsMs;
        double totalMs = 0;       // from the start to the end, pauses included
    };
    TFigures Figures() const;

private:
    void Run();

    TDb &m_db;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    TFigures m_figures;
    std::thread m_thread;
};
