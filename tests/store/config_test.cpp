// TConfig on fresh copies of the data-file template.
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "tests/store/raw_sqlite.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QtTest>

#include <memory>

namespace
{

// The field that holds a key, as int, bool or QString.
QVariant fieldOf(const TConfig &config, int key)
{
    // Covers keys 1 to 14. Enum fields are cast to int so that a QVariant(int) in a data row can
    // match them. Any other key gives an invalid QVariant.
    switch (key) {
    case 1: return config.Skin;
    case 2: return int(config.StartPage);
    case 3: return config.HomePage;
    case 4: return config.FilterPopups;
    case 5: return config.BossKeyEnabled;
    case 6: return int(config.BossKey);
    case 7: return int(config.DownloadFolderMode);
    case 8: return config.DownloadSaveFolder;
    case 9: return config.PlayFinishSound;
    case 10: return config.ConfirmDownloadDelete;
    case 11: return config.DisableShortcuts;
    case 12: return config.LastDownloadFolder;
    case 13: return config.CheckDefaultBrowser;
    case 14: return config.ClearTracesOnExit;
    }
    return QVariant();
}

void compareField(const TConfig &config, int key, const QVariant &expected)
{
    const QVariant actual = fieldOf(config, key);
    // The type is checked first, so a bool field cannot pass against an int row, or the reverse,
    // whatever QVariant's equality does across types.
    QCOMPARE(actual.userType(), expected.userType());
    QCOMPARE(actual, expected);
}

} // namespace

// init gives each test its own new copy of the data file, opened in a TDb. cleanup drops the TDb
// before the next copy is made.
class ConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadConvertsStoredText_data();
    void loadConvertsStoredText();
    void missingRowIsInsertedByFirstWrite();
    void writeSurvivesReopen_data();
    void writeSurvivesReopen();
    void missingFileGivesZeroSettings();

private:
    TestEnv m_env;
    QString m_path;
    std::unique_ptr<TDb> m_db;
};

void ConfigTest::init()
{
    QVERIFY(m_env.isValid());
    m_path = m_env.freshDataFile();
    m_db = std::make_unique<TDb>();
    QVERIFY(m_db->Open(m_path));
}

void ConfigTest::cleanup()
{
    m_db.reset();
}

void ConfigTest::loadConvertsStoredText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("skin") << 1 << "7" << QVariant(7);
    // Stored text is trimmed before it is read as a number: " 3\t" gives 3.
    QTest::newRow("padded number") << 1 << " 3\t" << QVariant(3);
    // Text that is not a number, or is empty, reads as 0.
    QTest::newRow("not a number") << 1 << "abc" << QVariant(0);
    QTest::newRow("empty number") << 1 << "" << QVariant(0);
    // Only the low byte is kept: 257 & 0xFF = 1.
    QTest::newRow("start page keeps the low byte") << 2 << "257" << QVariant(1);
    QTest::newRow("cleared boss key") << 6 << "0" << QVariant(0);
    // 70000 & 0xFFFF = 70000 - 65536 = 4464.
    QTest::newRow("boss key keeps the low 16 bits") << 6 << "70000" << QVariant(70000 & 0xFFFF);
    QTest::newRow("folder mode") << 7 << "1" << QVariant(1);
    // A flag is true only when the trimmed text is the digit 1. "2" and "true" both read as false.
    QTest::newRow("flag on") << 4 << "1" << QVariant(true);
    QTest::newRow("padded flag on") << 4 << " 1\r\n" << QVariant(true);
    QTest::newRow("flag other digit") << 4 << "2" << QVariant(false);
    QTest::newRow("flag word") << 11 << "true" << QVariant(false);
    QTest::newRow("flag off") << 5 << "0" << QVariant(false);
    // Key 13 works the other way round: only "0" turns it off, and unreadable or empty text reads
    // as true.
    QTest::newRow("default browser: no asking") << 13 << "0" << QVariant(false);
    QTest::newRow("default browser: ask") << 13 << "1" << QVariant(true);
    QTest::newRow("default browser: unreadable asks") << 13 << "ja" << QVariant(true);
    QTest::newRow("default browser: empty asks") << 13 << "" << QVariant(true);
    // Text fields are trimmed but otherwise kept as stored, non-ASCII paths included.
    QTest::newRow("padded text") << 3 << "  http://a.b/  " << QVariant(QStringLiteral("http://a.b/"));
    QTest::newRow("chinese folder") << 12 << QString::fromUtf8("/home/u/下载/")
                                    << QVariant(QString::fromUtf8("/home/u/下载/"));
    QTest::newRow("save folder") << 8 << "/data/save/" << QVariant(QStringLiteral("/data/save/"));
    QTest::newRow("confirm delete off") << 10 << "0" << QVariant(false);
    QTest::newRow("clear on exit off") << 14 << "0" << QVariant(false);
}

void ConfigTest::loadConvertsStoredText()
{
    QFETCH(int, key);
    QFETCH(QString, stored);
    QFETCH(QVariant, expected);

    // Puts the raw text straight into the row, so LoadSettings meets it exactly as stored.
    QVERIFY(
        m_db->Execute(QStringLiteral("UPDATE sb_config SET cfg_value = ? WHERE cfg_key = ?"), {stored, key}));
    TConfig config(*m_db);
    config.LoadSettings();
    compareField(config, key, expected);
    // ReadSetting returns the trimmed stored text, not the converted field.
    QCOMPARE(config.ReadSetting(key), stored.trimmed());
}

void ConfigTest::missingRowIsInsertedByFirstWrite()
{
    // With key 8's row deleted, ReadSetting finds no row and returns an empty string.
    QVERIFY(m_db->Execute(QStringLiteral("DELETE FROM sb_config WHERE cfg_key = ?"), {8}));
    TConfig config(*m_db);
    QCOMPARE(config.ReadSetting(8), QString());

    const QString folder = QString::fromUtf8("/data/下载/");
    QVERIFY(config.WriteSetting(8, folder));
    QCOMPARE(config.ReadSetting(8), folder);
    // Counted through a separate SQLite connection, so the numbers are what another reader of the
    // file sees.
    RawSqlite raw(m_path);
    QCOMPARE(raw.value("SELECT count(*) FROM sb_config WHERE cfg_key = 8"), QByteArray("1"));
    // The total is back to 14, so the write added only the one row that was deleted.
    QCOMPARE(raw.value("SELECT count(*) FROM sb_config"), QByteArray("14"));

    // The second write updates the inserted row instead of adding another.
    QVERIFY(config.WriteSetting(8, QString()));
    QCOMPARE(raw.value("SELECT count(*) FROM sb_config WHERE cfg_key = 8"), QByteArray("1"));
    QCOMPARE(config.ReadSetting(8), QString());
}

void ConfigTest::writeSurvivesReopen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("home page") << 3 << "http://start.example/"
                               << QVariant(QStringLiteral("http://start.example/"));
    // Quotes in the value are stored and loaded unchanged.
    QTest::newRow("home page with quotes")
        << 3 << "http://a.b/?q='x' OR '1'='1" << QVariant(QStringLiteral("http://a.b/?q='x' OR '1'='1"));
    // 0x4000 | 0x2000 | 'B' = 16384 + 8192 + 66 = 24642, which is the stored text.
    QTest::newRow("boss key Ctrl+Shift+B") << 6 << "24642" << QVariant(0x4000 | 0x2000 | 'B');
    QTest::newRow("sound off") << 9 << "0" << QVariant(false);
    QTest::newRow("last download folder")
        << 12 << QString::fromUtf8("/home/u/文件/") << QVariant(QString::fromUtf8("/home/u/文件/"));
}

void ConfigTest::writeSurvivesReopen()
{
    QFETCH(int, key);
    QFETCH(QString, value);
    QFETCH(QVariant, expected);

    // A temporary TConfig writes the value. The TDb is then closed, so the load below comes from a
    // new connection on the same file.
    QVERIFY(TConfig(*m_db).WriteSetting(key, value));
    m_db->Close();

    TDb reopened;
    QVERIFY(reopened.Open(m_path));
    TConfig config(reopened);
    config.LoadSettings();
    compareField(config, key, expected);
    // The other keys keep their shipped values.
    compareField(config, 1, QVariant(0));
    compareField(config, 14, QVariant(true));
}

void ConfigTest::missingFileGivesZeroSettings()
{
    // A folder that does not exist under the test root, so Open must fail.
    const QString path = m_env.root() + QStringLiteral("none/data.dat");
    TDb db;
    QVERIFY(!db.Open(path));
    TConfig config(db);
    config.LoadSettings();
    // Every field is compared with a default-constructed value of its own type: 0, false or empty
    // text.
    for (int key = 1; key <= 14; ++key) {
        // Whether to become the default browser is asked unless the setting clearly says not to.
        if (key == 13) {
            QVERIFY(config.CheckDefaultBrowser);
            continue;
        }
        const QVariant field = fieldOf(config, key);
        QVERIFY2(field == QVariant(field.userType(), nullptr), qPrintable(QString::number(key)));
    }
    QCOMPARE(config.ReadSetting(3), QString());
    // With no file open, reading gives empty text and writing fails.
    QVERIFY(!config.WriteSetting(3, QStringLiteral("http://a/")));
    // The failed open and write leave no folder behind.
    QVERIFY(!QDir(m_env.root() + QStringLiteral("none")).exists());
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "config_test.moc"
