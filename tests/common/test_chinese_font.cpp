// Which font the programs add for Chinese text. The test runs on a font configuration that
// knows only DejaVu, as a desktop without a Chinese font; the carried font is the system's
// copy of WenQuanYi Micro Hei.
#include "common/chinese_font.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

namespace
{
const QString SystemFont = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
} // namespace

class TestChineseFont : public QObject
{
    Q_OBJECT

public:
    explicit TestChineseFont(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void carriedFontOnlyWithoutASystemOne_data();
    void carriedFontOnlyWithoutASystemOne();
    void withoutAChineseFontTheCarriedOneIsUsed();

private:
    QString m_root;
    QString m_withFont;
    QString m_withoutFont;
};

void TestChineseFont::initTestCase()
{
    QVERIFY(QFileInfo(SystemFont).isFile());
    m_withFont = m_root + QStringLiteral("with/");
    m_withoutFont = m_root + QStringLiteral("without/");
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

void TestChineseFont::withoutAChineseFontTheCarriedOneIsUsed()
{
    QVERIFY(QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty());
    QCOMPARE(UseCarriedChineseFontIfNeeded(m_withoutFont), QString()); // nothing to add
    QCOMPARE(AddChineseFont(m_withoutFont + QStringLiteral("missing.ttc")), QString());

    const QString family = UseCarriedChineseFontIfNeeded(m_withFont);
    QCOMPARE(family, QStringLiteral("WenQuanYi Micro Hei"));
    QVERIFY(QFontDatabase().families(QFontDatabase::SimplifiedChinese).contains(family));
    // The family the windows ask for is drawn with it, and Chinese text in the interface's
    // own font falls back to it.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("SimSun"))).family(), family);
    QTextLayout layout(QStringLiteral("中文"), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().rawFont().familyName(), family);
    // Now the desktop has one: it is not added twice.
    QCOMPARE(UseCarriedChineseFontIfNeeded(m_withFont), QString());
}

int main(int argc, char *argv[])
{
    // Before the application starts: fontconfig reads its configuration once.
    QTemporaryDir root;
    QFile config(root.filePath(QStringLiteral("fonts.conf")));
    if (!root.isValid() || !config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                 "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" +
                 QFile::encodeName(root.filePath(QStringLiteral("cache"))) + "</cachedir>\n</fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    QGuiApplication app(argc, argv);
    TestChineseFont test(root.path() + QLatin1Char('/'));
    return QTest::qExec(&test, argc, argv);
}

#include "test_chinese_font.moc"
