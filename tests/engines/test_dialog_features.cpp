/*
 * Checks TIeDialogFeatures::Parse, which reads a dialog's feature string of name:value or
 * name=value pairs split by ';' into a size, an optional position and the resizable and scroll
 * flags. It parses against a 1280×1000 screen rectangle. parse_data gives each string with its
 * expected result. parse compares field by field and checks Position only when HasPosition is set.
 */
#include "browser/engines/ie/dialog_features.h"

#include <QTest>

class TestDialogFeatures : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestDialogFeatures::parse_data()
{
    QTest::addColumn<QString>("features");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position"); // (-1, -1) for none: the dialog is centred
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("scroll");
    const QPoint none(-1, -1);
    // With no features the dialog is 640×480, not resizable, with scroll bars.
    QTest::newRow("none") << "" << QSize(640, 480) << none << false << true;
    QTest::newRow("pixels") << "dialogWidth:320px;dialogHeight:240px;status:no" << QSize(320, 240) << none
                            << false << true;
    QTest::newRow("bare numbers, spaces, =")
        << " dialogWidth = 300 ; dialogHeight: 200 " << QSize(300, 200) << none << false << true;
    // Values in em or cm are ignored, so both sides keep the defaults.
    QTest::newRow("other units are not read")
        << "dialogWidth:20em;dialogHeight:10cm" << QSize(640, 480) << none << false << true;
    // A width below the minimum is raised to 100, while a height of 0 is not taken and the default
    // 480 stays.
    QTest::newRow("too small") << "dialogWidth:5px;dialogHeight:0px" << QSize(100, 480) << none << false
                               << true;
    // Sizes are cut to the screen's 1280×1000.
    QTest::newRow("larger than the screen")
        << "dialogWidth:5000px;dialogHeight:3000px" << QSize(1280, 1000) << none << false << true;
    QTest::newRow("placed") << "dialogWidth:200px;dialogHeight:100px;dialogLeft:30px;dialogTop:40px"
                            << QSize(200, 100) << QPoint(30, 40) << false << true;
    // Bare numbers are read as pixels; 9000 is pulled back to 1079, 899, the screen's 1280×1000
    // less the dialog's 200×100, less one.
    QTest::newRow("placed off the screen")
        << "dialogWidth:200px;dialogHeight:100px;dialogLeft:9000;dialogTop:9000" << QSize(200, 100)
        << QPoint(1079, 899) << false << true;
    QTest::newRow("resizable, no scroll bars")
        << "resizable:yes;scroll:no" << QSize(640, 480) << none << true << false;
    // Feature names and values, and the PX unit, are matched without regard to case.
    QTest::newRow("case") << "DIALOGWIDTH:310PX;Resizable:Yes" << QSize(310, 480) << none << true << true;
}

void TestDialogFeatures::parse()
{
    QFETCH(QString, features);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(bool, resizable);
    QFETCH(bool, scroll);
    const TIeDialogFeatures parsed = TIeDialogFeatures::Parse(features, QRect(0, 0, 1280, 1000));
    QCOMPARE(parsed.Size, size);
    QCOMPARE(parsed.HasPosition, position != QPoint(-1, -1));
    // Position means nothing without HasPosition, so it is compared only then.
    if (parsed.HasPosition)
        QCOMPARE(parsed.Position, position);
    QCOMPARE(parsed.Resizable, resizable);
    QCOMPARE(parsed.Scroll, scroll);
}

QTEST_APPLESS_MAIN(TestDialogFeatures)
#include "test_dialog_features.moc"
