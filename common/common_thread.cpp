/*
 * Runs a worker loop that repeatedly calls OnRun, either directly or on the application object's
 * thread while blocking until it returns, then sleeps for Interval. Only runs made while not
 * paused count toward RunCount. The loop ends silently on interruption, or through OnFinished once
 * Enabled is cleared or the count is reached. The object then deletes itself through deleteLater
 * on finished.
 */
#include "common/common_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

TCommonThread::TCommonThread(QObject *parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TCommonThread::Stop()
{
    requestInterruption();
    Enabled = false;
}

void TCommonThread::run()
{
    setPriority(QThread::LowestPriority);
    int count = 0;
    while (!isInterruptionRequested()) {
        // Read once per pass, so one check sees a single value even if another thread changes it.
        const int limit = RunCount;
        if (Enabled && (limit == -1 || count < limit)) {
            if (!Paused) {
                if (OnRun) {
                    if (Synchronized)
                        QMetaObject::invokeMethod(QCoreApplication::instance(), OnRun,
                                                  Qt::BlockingQueuedConnection);
                    else
                        OnRun();
                }
                ++count;
            }
            // Also sleeps while paused, so the loop rechecks Paused once per Interval.
            sleepInterruptibly(Interval);
            continue;
        }
        if (OnFinished)
            OnFinished();
        break;
    }
}

// Sleeps in short steps so that Stop() is seen promptly even with a long interval.
void TCommonThread::sleepInterruptibly(unsigned ms)
{
    constexpr unsigned step = 20;
    // The last step is shortened: 50 ms sleeps as 20, 20 and 10.
    for (unsigned slept = 0; slept < ms && !isInterruptionRequested(); slept += step)
        msleep(std::min(step, ms - slept));
}
