#pragma once

#include <QThread>

#include <atomic>
#include <functional>

// The one worker-thread class of all three programs: runs `OnRun` a number of times
// (or until stopped) with a pause after each run. It deletes itself once it has finished,
// so a creator that keeps a pointer should keep a QPointer.
class TCommonThread : public QThread
{
    Q_OBJECT
public:
    explicit TCommonThread(QObject *parent = nullptr);

    std::atomic<unsigned> Interval{100};  // ms after each run, and while paused
    std::atomic<bool> Synchronized{true}; // run the method on the user-interface thread
    std::atomic<bool> Enabled{true};      // false ends the loop
    std::atomic<bool> Paused{false};
    std::atomic<int> RunCount{-1}; // -1 = no limit
    std::function<void()> OnRun;
    std::function<void()> OnFinished; // when the loop ends by Enabled or RunCount

    void SetMethod(std::function<void()> method) { OnRun = std::move(method); }
    // Ends the loop at its next check, without another run and without OnFinished.
    void Stop();

protected:
    void run() override;

private:
    void sleepInterruptibly(unsigned ms);
};
