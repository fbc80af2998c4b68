/*
 * Measures how late a 4 ms precise timer fires on the interface thread, and sums this up per step.
 * BeginStep and EndStep bracket each step, and Tick records each gap. With sampling on, a watcher
 * thread checks m_lastTickNs every 10 ms. Once no tick has come for more than 40 ms, it signals
 * the interface thread, whose handler stores a backtrace in a fixed global array. EndStep sorts
 * the step's lateness into figures and prints the sampled stacks, grouped by identical frame
 * lists.
 */
#include "bench/responsiveness_probe.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>

namespace
{

// The tick gap, in nanoseconds, beyond which the watcher starts sending signals.
constexpr qint64 StallNs = 40 * 1000000LL;
constexpr int Depth = 40;
// TakeSample drops samples past this count within a step. At one signal per 10 ms poll, that is
// about 41 seconds of stall.
constexpr int MaxSamples = 4096;

// Written by the signal handler on the interface thread only, read there after the step.
struct TSample {
    void *frames[Depth];
    int depth;
};
TSample g_samples[MaxSamples];
std::atomic<int> g_sampleCount{0};

void TakeSample(int)
{
    // Only the interface thread runs this handler, so a plain load and store suffice. The release
    // store pairs with the acquire load in PrintStacks.
    const int index = g_sampleCount.load(std::memory_order_relaxed);
    if (index >= MaxSamples)
        return;
    g_samples[index].depth = backtrace(g_samples[index].frames, Depth);
    g_sampleCount.store(index + 1, std::memory_order_release);
}

int SampleSignal()
{
    // An offset from SIGRTMIN, because real-time signal numbers are only known at run time.
    return SIGRTMIN + 4;
}

// "function+offset" of one frame, demangled, without the library path.
QString FrameName(const char *symbol)
{
    const QByteArray text(symbol);
    // Expects glibc backtrace_symbols text of the form "path(symbol+offset) [address]".
    const int open = text.indexOf('('), plus = text.indexOf('+', open), close = text.indexOf(')', open);
    if (open < 0 || close < 0)
        return QString::fromLocal8Bit(text);
    const QByteArray mangled = text.mid(open + 1, (plus > open ? plus : close) - open - 1);
    // Nothing between '(' and '+' means the frame has no symbol, so only the library's file name
    // is returned.
    if (mangled.isEmpty())
        return QString::fromLocal8Bit(text.left(open)).section(QLatin1Char('/'), -1);
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    // A non-zero status means demangling failed, for example on a C symbol, and the mangled text
    // is kept instead.
    QString name = QString::fromLocal8Bit(status == 0 && demangled ? demangled : mangled.constData());
    std::free(demangled);
    return name.left(160);
}

} // namespace

TResponsivenessProbe::TResponsivenessProbe(bool sampleStacks) : m_sampleStacks(sampleStacks)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TResponsivenessProbe::Tick);
    m_clock.start();
    if (!m_sampleStacks)
        return;
    void *warm[2];
    backtrace(warm, 2); // loads the unwinder before any signal needs it
    struct sigaction action = {};
    action.sa_handler = TakeSample;
    // SA_RESTART lets system calls that a sample interrupts resume, instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SampleSignal(), &action, nullptr);
    // pthread_self is read on the constructing thread. That is why the probe must be built on the
    // interface thread.
    m_watcher = std::thread([this, target = pthread_self()] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const qint64 last = m_lastTickNs.load();
            // m_lastTickNs is zero outside a step, so no signals are sent there. While a stall
            // lasts, each 10 ms poll sends another signal.
            if (last > 0 && m_clock.nsecsElapsed() - last > StallNs)
                pthread_kill(target, SampleSignal());
        }
    });
}

TResponsivenessProbe::~TResponsivenessProbe()
{
    // The watcher sees m_stop within one 10 ms sleep. It is joined here so that it no longer reads
    // m_clock once the members are gone.
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
}

void TResponsivenessProbe::BeginStep(const QString &name)
{
    // Ending first means consecutive BeginStep calls each record the step before.
    EndStep();
    m_step = name;
    m_lateness.clear();
    // The buffer is reset while m_lastTickNs is still zero, so no signal arrives before the line
    // below arms the watcher.
    g_sampleCount = 0;
    m_running = true;
    m_lastNs = m_clock.nsecsElapsed();
    m_lastTickNs = m_lastNs;
    m_timer.start();
}

void TResponsivenessProbe::EndStep()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    // Zeroed before the final Tick so the watcher stops signalling. Tick keeps it zero because
    // m_running is already false.
    m_lastTickNs = 0;
    Tick(); // the lateness up to now counts: the step may end right after a stall
    TStepFigures figures;
    figures.name = m_step;
    figures.ticks = int(m_lateness.size());
    if (!m_lateness.empty()) {
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        figures.longestMs = sorted.back();
        // The index is n*99/100 rounded down and capped at n-1. For 250 ticks it is 247, the 248th
        // smallest; for 50 ticks it is 49, the largest.
        figures.p99Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        figures.over50 = int(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 50; }));
    }
    m_steps.push_back(figures);
    if (m_sampleStacks)
        PrintStacks();
}

void TResponsivenessProbe::Tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Lateness is the gap beyond the 4 ms interval, floored at zero. For example, ticks 10.5 ms
    // apart give 6.5.
    m_lateness.push_back(std::max(0.0, (now - m_lastNs) / 1e6 - IntervalMs));
    m_lastNs = now;
    if (m_running)
        m_lastTickNs = now;
}

// The stacks taken during the step's stalls, most frequent first; each sample is about 10 ms.
void TResponsivenessProbe::PrintStacks()
{
    const int count = std::min(g_sampleCount.load(std::memory_order_acquire), MaxSamples);
    QHash<QString, int> stacks;
    for (int i = 0; i < count; ++i) {
        char **symbols = backtrace_symbols(g_samples[i].frames, g_samples[i].depth);
        QStringList names;
        // Frame 0 and 1 are the handler and the signal trampoline.
        for (int frame = 2; symbols && frame < g_samples[i].depth; ++frame)
            names.append(FrameName(symbols[frame]));
        std::free(symbols);
        // Samples with identical frame lists share one key, and the count is how many samples had
        // that stack.
        ++stacks[names.join(QStringLiteral("\n    "))];
    }
    QList<QPair<int, QString>> sorted;
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::fprintf(stderr, "== %s: %d stall samples\n", qPrintable(m_step), count);
    // Only the eight most frequent stacks are printed.
    for (int i = 0; i < std::min(8, int(sorted.size())); ++i)
        std::fprintf(stderr, "-- %d x\n    %s\n", sorted[i].first, qPrintable(sorted[i].second));
}
