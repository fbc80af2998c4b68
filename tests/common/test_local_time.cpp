#include "common/qrn_function.h"

#include <QtTest>

#include <ctime>

class TestLocalTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void knownInstants_data();
    void knownInstants();
    void roundTrip_data();
    void roundTrip();
    void roundsToNearestSecond_data();
    void roundsToNearestSecond();

private:
    void useZone(const QByteArray &zone);

    QByteArray m_savedZone;
    bool m_hadZone = false;
};

void TestLocalTime::useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

void TestLocalTime::initTestCase()
{
    m_hadZone = qEnvironmentVariableIsSet("TZ");
    m_savedZone = qgetenv("TZ");
}

void TestLocalTime::cleanupTestCase()
{
    if (m_hadZone)
        qputenv("TZ", m_savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

void TestLocalTime::knownInstants_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("Shanghai, new year 2020")
        << QByteArray("Asia/Shanghai") << QDate(2020, 1, 1) << QTime(8, 0) << Q_INT64_C(1577836800);
    // A zone with summer time: each date uses the rule in force on that date.
    QTest::newRow("Berlin, winter") << QByteArray("Europe/Berlin") << QDate(2021, 1, 1) << QTime(12, 0)
                                    << Q_INT64_C(1609498800);
    QTest::newRow("Berlin, summer") << QByteArray("Europe/Berlin") << QDate(2021, 7, 1) << QTime(12, 0)
                                    << Q_INT64_C(1625133600);
    QTest::newRow("Berlin, last second before the change")
        << QByteArray("Europe/Berlin") << QDate(2021, 3, 28) << QTime(1, 59, 59) << Q_INT64_C(1616893199);
    QTest::newRow("Los Angeles, before 1970")
        << QByteArray("America/Los_Angeles") << QDate(1969, 12, 31) << QTime(8, 0) << Q_INT64_C(-28800);
}

void TestLocalTime::knownInstants()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(qint64, seconds);
    useZone(zone);
    QCOMPARE(DateTimeToUnixLocal(QDateTime(date, time, Qt::LocalTime)), seconds);
    const QDateTime back = UnixToDateTimeLocal(seconds);
    QCOMPARE(back.timeSpec(), Qt::LocalTime);
    QCOMPARE(back.date(), date);
    QCOMPARE(back.time(), time);
}

void TestLocalTime::roundTrip_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai") << QDate(2015, 6, 30) << QTime(23, 59, 59);
    QTest::newRow("Berlin summer") << QByteArray("Europe/Berlin") << QDate(2019, 8, 15) << QTime(3, 4, 5);
    QTest::newRow("Berlin winter") << QByteArray("Europe/Berlin") << QDate(2019, 12, 24) << QTime(18, 30);
    QTest::newRow("UTC") << QByteArray("UTC") << QDate(2038, 1, 19) << QTime(3, 14, 8);
}

void TestLocalTime::roundTrip()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    useZone(zone);
    const QDateTime local(date, time, Qt::LocalTime);
    const QDateTime back = UnixToDateTimeLocal(DateTimeToUnixLocal(local));
    QCOMPARE(back.date(), date);
    QCOMPARE(back.time(), time);
}

void TestLocalTime::roundsToNearestSecond_data()
{
    QTest::addColumn<int>("msec");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("down") << 499 << Q_INT64_C(1577836800);
    QTest::newRow("up") << 500 << Q_INT64_C(1577836801);
}

void TestLocalTime::roundsToNearestSecond()
{
    QFETCH(int, msec);
    QFETCH(qint64, seconds);
    useZone("Asia/Shanghai");
    QCOMPARE(DateTimeToUnixLocal(QDateTime(QDate(2020, 1, 1), QTime(8, 0, 0, msec), Qt::LocalTime)), seconds);
}

QTEST_GUILESS_MAIN(TestLocalTime)
#include "test_local_time.moc"
