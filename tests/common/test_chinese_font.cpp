// Which font the programs add for Chinese text, and that the carried font stands in for the
// family the windows ask for.
#include "common/chinese_font.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QtTest>

namespace
{
const QString SystemFont = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
} // namespace

class TestChineseFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void carriedFontOnlyWithoutASystemOne_data();
    void carriedFontOnlyWithoutASystemOne();
    void addedFontStandsInForTheWindowsFamily();

private:
    TestEnv m_env;
    QString m_withFont;
    QString m_withoutFont;
};

void TestChineseFont::initTestCase()
{
    QVERIFY(m_env.isValid());
    QVERIFY(QFileInfo(SystemFont).isFile());
    m_withFont = m_env.root() + QStringLiteral("with/");
    m_withoutFont = m_env.root() + QStringLiteral("without/");
    QVERIFY(QDir().mkpath(m_withFont + QStringLiteral("fonts")));
    QVERIFY(QDir().mkpath(m_withoutFont));
    QVERIFY(QFile::copy(SystemFont, CarriedChineseFontFile(m_withFont)));
}

void TestChineseFont::carriedFontOnlyWithoutASystemOne_data()
{
    QTest::addColumn<QStringList>("systemFamilies");
    QTest::addColumn<bool>("carried"); // the program folder carries the font
    QTest::addColumn<bool>("added");
    QTest::newRow("no Chinese font on the desktop") << QStringList() << true << true;
    QTest::newRow("the desktop has one") << QStringList{QStringLiteral("Noto Sans CJK SC")} << true << false;
    QTest::newRow("nothing carried") << QStringList() << false << false;
}

void TestChineseFont::carriedFontOnlyWithoutASystemOne()
{
    QFETCH(QStringList, systemFamilies);
    QFETCH(bool, carried);
    QFETCH(bool, added);
    const QString folder = carried ? m_withFont : m_withoutFont;
    QCOMPARE(ChineseFontToAdd(systemFamilies, folder), added ? CarriedChineseFontFile(folder) : QString());
}

void TestChineseFont::addedFontStandsInForTheWindowsFamily()
{
    QCOMPARE(AddChineseFont(m_withoutFont + QStringLiteral("missing.ttc")), QString());
    const QString family = AddChineseFont(CarriedChineseFontFile(m_withFont));
    QCOMPARE(family, QStringLiteral("WenQuanYi Micro Hei"));
    QVERIFY(QFont::substitutes(QStringLiteral("SimSun")).contains(family, Qt::CaseInsensitive));
    // This desktop has a Chinese font of its own: nothing more is added.
    QCOMPARE(UseCarriedChineseFontIfNeeded(m_withFont), QString());
}

QTEST_MAIN(TestChineseFont)
#include "test_chinese_font.moc"
