#include "browser/shell/boss_key.h"
#include "tests/shell/main_window_fixture.h"

#include <QProcess>

// Runs under a real X server (xvfb-run): the key is grabbed on the root window and pressed
// with xdotool, as a person would.
class TestBossKey : public QObject
{
    Q_OBJECT
private slots:
    void altXHidesAndShowsTheWindow();
    void disabledBossKeyGrabsNothing();

private:
    static void press(const QString &keys)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }
};

void TestBossKey::altXHidesAndShowsTheWindow()
{
    MainWindowFixture f({{13, QStringLiteral("0")}});
    QVERIFY(f.start());
    QVERIFY(f.form->isVisible());
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(!f.form->isVisible());
    press(QStringLiteral("alt+x"));
    QTRY_VERIFY(f.form->isVisible());
    // Another combination does nothing.
    press(QStringLiteral("ctrl+x"));
    QTest::qWait(300);
    QVERIFY(f.form->isVisible());
    f.form->close();
}

void TestBossKey::disabledBossKeyGrabsNothing()
{
    MainWindowFixture f({{13, QStringLiteral("0")}, {5, QStringLiteral("0")}});
    QVERIFY(f.start());
    press(QStringLiteral("alt+x"));
    QTest::qWait(300);
    QVERIFY(f.form->isVisible());
    f.form->close();
}

QTEST_MAIN(TestBossKey)
#include "test_boss_key.moc"
