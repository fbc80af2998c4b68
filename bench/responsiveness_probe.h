#pragma once

// How late the interface thread answers: a precise timer every few milliseconds measures its
// own lateness. Figures are kept per step of a session. With stack sampling on, a watcher thread
// takes the interface thread's stack whenever it has not ticked for a while, so that a stall
// shows where it was spent.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct TStepFigures {
    QString name;
    double longestMs = 0;
    double p99Ms = 0;
    int over50 = 0; // ticks later than 50 ms
    int ticks = 0;
};

class TResponsivenessProbe : public QObject
{
public:
    static constexpr int IntervalMs = 4;

    // Must be made on the interface thread. sampleStacks: see above; printed to stderr.
    explicit TResponsivenessProbe(bool sampleStacks);
    ~TResponsivenessProbe() override;

    // Ends the running step (if any) and starts measuring the next.
    void BeginStep(const QString &name);
    // Ends the running step; its figures are added to Steps().
    void EndStep();
    const std::vector<TStepFigures> &Steps() const { return m_steps; }

private:
    void Tick();
    void Watch();
    void PrintStacks();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    bool m_running = false;
    QString m_step;
    std::vector<double> m_lateness;
    std::vector<TStepFigures> m_steps;

    const bool m_sampleStacks;
    std::atomic<qint64> m_lastTickNs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};
