// The finish sound maps the sound system's libraries only when it first plays, from the sound
// module beside the program.
#include "browser/downloads/finish_sound.h"
#include "common/global.h"

#include <QFile>
#include <QTest>

namespace
{
bool MapsSoundSystem()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5Multimedia");
}
} // namespace

class TestFinishSound : public QObject
{
    Q_OBJECT
private slots:
    void soundSystemLoadsOnFirstPlay()
    {
        ProgramFolder = QStringLiteral(LUMETTA_BUILD_DIR "/");
        TFinishSound sound;
        QVERIFY(!MapsSoundSystem());
        sound.Play();
        QVERIFY(MapsSoundSystem());
        // Without a sound device it stays silent, played once or many times.
        sound.Play();
        // Nothing to wait for: a moment in which the effect's queued work meets the missing device.
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestFinishSound)
#include "test_finish_sound.moc"
