/*
 * Checks that TConditionalComments rewrites IE conditional comments in a byte stream the way IE 9
 * reads them. A block whose condition holds for IE 9 loses its markers and keeps its content. A
 * downlevel-revealed block whose condition fails is dropped whole. Any other block, or a comment
 * it cannot read as a condition, passes through unchanged. readAsIe9_data gives each document with
 * its expected output, and readAsIe9 runs every row whole and byte by byte, in UTF-8 and in GBK,
 * joining Feed's output with Finish's.
 */
#include "browser/engines/ie/conditional_comments.h"

#include <QTest>
#include <QTextCodec>

class TestConditionalComments : public QObject
{
    Q_OBJECT
private slots:
    void readAsIe9_data();
    void readAsIe9();
};

void TestConditionalComments::readAsIe9_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");
    // The expected value "=" stands for the document itself; readAsIe9 puts the document in its
    // place, so unchanged rows need not repeat their text.
    const QString same = QStringLiteral("=");
    // The block's content holds 乕, so in the GBK pass its bytes carry a '[' inside plain text that
    // must not be taken for markup.
    QTest::newRow("if IE") << "a<!--[if IE]><b>是乕</b><![endif]-->c"
                           << "a<b>是乕</b>c";
    QTest::newRow("if IE 9") << "<!--[if IE 9]>9<![endif]-->"
                             << "9";
    // IE 8 fails for a reader acting as IE 9, so the hidden block stays an ordinary comment and
    // its content stays hidden.
    QTest::newRow("if IE 8") << "<!--[if IE 8]>8<![endif]-->" << same;
    QTest::newRow("lt IE 9") << "<!--[if lt IE 9]><script src=old.js></script><![endif]-->" << same;
    // "lte IE 9" and "gt IE 8" both include version 9, while "lt IE 9" and "gte IE 10" exclude it.
    QTest::newRow("lte IE 9") << "<!--[if lte IE 9]>x<![endif]-->"
                              << "x";
    QTest::newRow("gt IE 8") << "<!--[if gt IE 8]>x<![endif]-->"
                             << "x";
    QTest::newRow("gte IE 10") << "<!--[if gte IE 10]>x<![endif]-->" << same;
    // A version other than 9, even with a fraction, fails the plain "IE n" test.
    QTest::newRow("IE 5.5") << "<!--[if IE 5.5]>x<![endif]-->" << same;
    QTest::newRow("not IE, hidden") << "<!--[if !IE]>x<![endif]-->" << same;
    // The downlevel-revealed form has no "--": with a false condition the content goes too, giving
    // "ab"; with a true one only the markers go, giving "axb".
    QTest::newRow("not IE, revealed") << "a<![if !IE]>x<![endif]>b"
                                      << "ab";
    QTest::newRow("IE, revealed") << "a<![if IE]>x<![endif]>b"
                                  << "axb";
    // The form wrapped as valid markup behaves like the revealed form: "!IE" removes x, "IE 9"
    // keeps it and drops the markers.
    QTest::newRow("not IE, valid markup") << "a<!--[if !IE]><!-->x<!--<![endif]-->b"
                                          << "ab";
    QTest::newRow("IE 9, valid markup") << "a<!--[if IE 9]><!-->x<!--<![endif]-->b"
                                        << "axb";
    // "&" needs both sides, and "lt IE 9" fails for 9; "|" needs one, and "IE 9" holds; "!( )"
    // inverts "IE 7", which fails.
    QTest::newRow("and") << "<!--[if (gt IE 5)&(lt IE 9)]>x<![endif]-->" << same;
    QTest::newRow("or") << "<!--[if (IE 6)|(IE 9)]>x<![endif]-->"
                        << "x";
    QTest::newRow("not group") << "<!--[if !(IE 7)]>x<![endif]-->"
                               << "x";
    // Conditions on anything but IE, the word false, or a condition followed by extra words are
    // not decided, so the text stays as written.
    QTest::newRow("other feature") << "<!--[if gte mso 9]><xml>o</xml><![endif]-->" << same;
    QTest::newRow("false") << "<!--[if false]>x<![endif]-->" << same;
    QTest::newRow("not a condition") << "<!--[if IE 9 please]>x<![endif]-->" << same;
    // The spaces make these ordinary comments rather than conditional ones, so x and both comments
    // pass untouched.
    QTest::newRow("ordinary comment") << "<!-- [if IE] -->x<!-- <![endif] -->" << same;
    // A block with no end marker comes out as written once Finish returns what Feed held back.
    QTest::newRow("never ends") << "a<!--[if IE]>x" << same;
    // Each block is decided alone: the "lt IE 7" block between two true ones stays whole while
    // both neighbours open.
    QTest::newRow("two blocks")
        << "<!--[if IE]>1<![endif]--><!--[if lt IE 7]>2<![endif]--><!--[if IE]>3<![endif]-->"
        << "1<!--[if lt IE 7]>2<![endif]-->3";
}

// The same result whole, in pieces of one byte, and in GBK, whose characters' second bytes
// include '[' and ']'.
void TestConditionalComments::readAsIe9()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    // A row marked "=" expects its own document back.
    if (expected == QLatin1String("="))
        expected = document;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // 乕 is 81 5B and 昡 95 5D in GBK.
    const QString around = QStringLiteral("乕昡汉字");
    for (QTextCodec *codec : {QTextCodec::codecForName("UTF-8"), gbk}) {
        const QByteArray input = codec->fromUnicode(around + document + around);
        const QByteArray wanted = codec->fromUnicode(around + expected + around);
        TConditionalComments whole;
        // Feed may hold back bytes that could begin a marker, so its output counts only once
        // joined with Finish's.
        const QByteArray read = whole.Feed(input);
        QCOMPARE(read + whole.Finish(), wanted);
        TConditionalComments pieces;
        QByteArray out;
        // One byte per Feed splits every marker and every two-byte GBK character across calls, so
        // the reader must keep its state between calls.
        for (char byte : input)
            out += pieces.Feed(QByteArray(1, byte));
        QCOMPARE(out + pieces.Finish(), wanted);
    }
}

QTEST_APPLESS_MAIN(TestConditionalComments)
#include "test_conditional_comments.moc"
