// File names offered by Content-Disposition headers as servers really send them.
#include "browser/engines/content_disposition.h"

#include <QTextCodec>
#include <QtTest>

class TestContentDisposition : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
};

void TestContentDisposition::fileName_data()
{
    // Each row pairs a raw header value with the file name expected from
    // FileNameFromContentDisposition, which is empty when no usable name is found.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    // GBK bytes of a Chinese name, sent raw as some servers do; the row below expects them read
    // back as code page 936.
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("报告 2024.xls"));

    QTest::newRow("quoted") << QByteArray("attachment; filename=\"a b.zip\"") << "a b.zip";
    QTest::newRow("token") << QByteArray("attachment; filename=setup.exe") << "setup.exe";
    // The backslash escapes the inner quote, and the semicolon inside the quotes belongs to the
    // name; "size=3" after the closing quote is a separate parameter.
    QTest::newRow("quoted with escapes and a semicolon")
        << QByteArray("attachment; filename=\"x\\\"y;z.txt\"; size=3") << "x\"y;z.txt";
    QTest::newRow("raw utf-8") << QStringLiteral("attachment; filename=\"中文.zip\"").toUtf8() << "中文.zip";
    QTest::newRow("raw code page 936")
        << QByteArray("attachment; filename=\"") + gbk + '"' << "报告 2024.xls";
    // GB18030 bytes of a character GBK cannot encode, so the raw name must be read with GB18030 as
    // well.
    QTest::newRow("raw GB18030 beyond 936")
        << QByteArray("attachment; filename=") +
               QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("한.txt"))
        << "한.txt";
    // The extended form carries a charset, an optional language and percent-encoded bytes; it wins
    // over the plain name whichever comes first, as the next row shows.
    QTest::newRow("extended utf-8 wins")
        << QByteArray("attachment; filename=\"fallback.zip\"; filename*=UTF-8''%E4%B8%AD%20%E6%96%87.zip")
        << "中 文.zip";
    QTest::newRow("extended before plain")
        << QByteArray("attachment; filename*=utf-8'zh'%ED%95%9C.bin; filename=x.bin") << "한.bin";
    QTest::newRow("extended latin-1")
        << QByteArray("attachment; filename*=iso-8859-1'en'%A3%20rates.txt") << "£ rates.txt";
    QTest::newRow("extended gbk") << QByteArray("attachment; filename*=GBK''%D6%D0.txt") << "中.txt";
    // An unknown charset in the extended form is not used, and the plain name is taken instead.
    QTest::newRow("extended unknown charset falls back")
        << QByteArray("attachment; filename*=x-nothing''abc; filename=\"plain.txt\"") << "plain.txt";
    // Percent escapes in a plain name are decoded as UTF-8, but a '%' not followed by hex digits
    // stays as it is.
    QTest::newRow("percent-escaped plain name")
        << QByteArray("attachment; filename=\"%E4%B8%AD.zip\"") << "中.zip";
    QTest::newRow("percent sign in a name")
        << QByteArray("attachment; filename=\"100% real.txt\"") << "100% real.txt";
    // Only the last path part survives, for '/' as well as for a backslash arriving as %5C after
    // decoding.
    QTest::newRow("folders are dropped")
        << QByteArray("attachment; filename=\"../../etc/passwd\"") << "passwd";
    QTest::newRow("backslash folders are dropped")
        << QByteArray("attachment; filename*=UTF-8''..%5C..%5Cevil.exe") << "evil.exe";
    // A name of dots only gives an empty result, as do a header with no name and an empty header.
    QTest::newRow("only dots") << QByteArray("attachment; filename=\"..\"") << "";
    QTest::newRow("no name") << QByteArray("inline") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestContentDisposition::fileName()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    QCOMPARE(FileNameFromContentDisposition(header), name);
}

QTEST_GUILESS_MAIN(TestContentDisposition)
#include "test_content_disposition.moc"
