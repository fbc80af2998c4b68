#include "common/common_thread.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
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
    QVERIFY(runner != std::this_thread::get_id());
}

void TestCommonThread::stopDuringRunEndsWithoutAnotherRunOrFinished()
{
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    thread->Interval = 10;
    thread->SetMethod([&] {
        ++runs;
        inside = true;
        while (!release)
            QThread::msleep(5);
    });
    thread->OnFinished = [&] { finished = true; };
    thread->start();
    QTRY_VERIFY(inside.load());
    thread->Stop();
    release = true;
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(runs.load(), 1);
    QVERIFY(!finished);
}

void TestCommonThread::pausedRunsNothingUntilResumed()
{
    std::atomic<int> runs{0};
    QPointer<TCommonThread> thread = new TCommonThread;
    thread->Synchronized = false;
    thread->RunCount = 2;
    thread->Interval = 10;
    thread->Paused = true;
    thread->SetMethod([&] { ++runs; });
    thread->start();
    QTest::qWait(200);
    QCOMPARE(runs.load(), 0);
    thread->Paused = false;
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(runs.load(), 2);
}

void TestCommonThread::synchronizedRunsOnTheUserInterfaceThread()
{
    std::thread::id runner;
    QPointer<TCommonThread> thread = new TCommonThread;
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
    thread->RunCount = 3;
    thread->Interval = 1;
    thread->OnFinished = [&] { ++finished; };
    thread->start();
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(finished.load(), 1);
}

QTEST_MAIN(TestCommonThread)
#include "test_common_thread.moc"
