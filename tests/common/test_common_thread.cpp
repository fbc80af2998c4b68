/*
 * Exercises TCommonThread through its public fields (RunCount, Interval, Paused, Synchronized,
 * OnFinished) and through start() and Stop(). Each test creates the thread with new and watches it
 * through a QPointer, which goes null once the object has deleted itself. The QTRY_ macros keep
 * processing events while they poll, so the tests also wait on work that must happen on this
 * thread.
 */
#include "common/common_thread.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

class TestCommonThread : public QObject
{
    Q_OBJECT
private slots:
    void runsOnceThenEndsAndFreesItself();
    void stopDuringRunEndsWithoutAnotherRunOrFinished();
    void pausedRunsNothingUntilResumed();
    void synchronizedRunsOnTheUserInterfaceThread();
    void finishedIsCalledWhenTheCountIsReached();
};

void TestCommonThread::runsOnceThenEndsAndFreesItself()
{
    std::atomic<int> runs{0};
    std::thread::id runner;
    // The QPointer becomes null when the object is destroyed, which is how every test sees that
    // the thread has ended.
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    thread->RunCount = 1;
    thread->SetMethod([&] {
        runner = std::this_thread::get_id();
        ++runs;
    });
    thread->start();
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(runs.load(), 1);
    // With Synchronized false the method must run on the worker, not on this thread.
    QVERIFY(runner != std::this_thread::get_id());
}

void TestCommonThread::stopDuringRunEndsWithoutAnotherRunOrFinished()
{
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> inside{false};
    // The promise holds the first run inside the method until Stop has been called, so Stop lands
    // in the middle of a run.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    thread->Interval = 10;
    thread->SetMethod([&] {
        ++runs;
        inside = true;
        released.wait();
    });
    thread->OnFinished = [&] { finished = true; };
    thread->start();
    QTRY_VERIFY(inside.load());
    thread->Stop();
    release.set_value();
    // Gone: the loop has ended, so no later run can come.
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(runs.load(), 1);
    // Stopping ends the thread without calling OnFinished.
    QVERIFY(!finished);
}

void TestCommonThread::pausedRunsNothingUntilResumed()
{
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    thread->RunCount = 2;
    thread->Interval = 10;
    thread->Paused = true;
    thread->SetMethod([&] { ++runs; });
    connect(
        thread, &QThread::started, thread, [&started] { started = true; }, Qt::DirectConnection);
    thread->start();
    QTRY_VERIFY(started.load());
    // Meanwhile a worker started only once the paused one was running, at the same pace, runs
    // twice and ends; the paused one runs nothing.
    std::atomic<int> pacedRuns{0};
    QPointer<TCommonThread> paced = new TCommonThread;
    paced->Synchronized = false;
    paced->RunCount = 2;
    paced->Interval = 10;
    paced->SetMethod([&] { ++pacedRuns; });
    paced->start();
    QTRY_VERIFY(paced.isNull());
    QCOMPARE(pacedRuns.load(), 2);
    // In the time the other worker needed for two runs, the paused one ran none.
    QCOMPARE(runs.load(), 0);
    thread->Paused = false;
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(runs.load(), 2);
}

void TestCommonThread::synchronizedRunsOnTheUserInterfaceThread()
{
    std::thread::id runner;
    QPointer<TCommonThread> thread = new TCommonThread;
    // Synchronized keeps its default here; the check below requires that default to run the method
    // on this thread.
    thread->RunCount = 1;
    thread->SetMethod([&] { runner = std::this_thread::get_id(); });
    thread->start();
    QTRY_VERIFY(thread.isNull());
    QVERIFY(runner == std::this_thread::get_id());
}

void TestCommonThread::finishedIsCalledWhenTheCountIsReached()
{
    std::atomic<int> finished{0};
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    // No method is set: the runs are still counted, and OnFinished must be called exactly once
    // when the count is reached.
    thread->RunCount = 3;
    thread->Interval = 1;
    thread->OnFinished = [&] { ++finished; };
    thread->start();
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(finished.load(), 1);
}

QTEST_MAIN(TestCommonThread)
#include "test_common_thread.moc"
