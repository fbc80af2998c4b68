#include "common/qrn_function.h"

#include <QTextCodec>
#include <QtTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void md5Hex_data();
    void md5Hex();
    void md5HexTreatsEveryNonAsciiCharacterAlike();
    void formatSize_data();
    void formatSize();
    void formUrlEncode_data();
    void formUrlEncode();
    void gb18030_data();
    void gb18030();
    void displayAddress_data();
    void displayAddress();
    void hotKeyModifiersOfStoredShortcut_data();
    void hotKeyModifiersOfStoredShortcut();
    void hotKeyModifiersOfKeyboardModifiers_data();
    void hotKeyModifiersOfKeyboardModifiers();
    void fileTypeIconIndex_data();
    void fileTypeIconIndex();
};

void TestTextHelpers::md5Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // The test suite of RFC 1321.
    QTest::newRow("empty") << ""
                           << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << "a"
                       << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << "abc"
                         << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << "message digest"
                                    << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                              << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("alphanumeric") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                  << "d174ab98d277d9f5a5611c2c9f419d9f";
    QTest::newRow("digits")
        << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
        << "57edf4a22be3c955ac49da2e2107b67a";
    // Characters outside ASCII count as "?".
    QTest::newRow("chinese") << "a中b"
                             << "0166d849f21a9d699d896ea2a79a375f";
    QTest::newRow("latin accent") << "aéb"
                                  << "0166d849f21a9d699d896ea2a79a375f";
    QTest::newRow("one character beyond 16 bits") << "😀"
                                                  << "d1457b72c3fb323a2671125aef3eab5d";
}

void TestTextHelpers::md5Hex()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(Md5Hex(text), digest);
}

void TestTextHelpers::md5HexTreatsEveryNonAsciiCharacterAlike()
{
    QCOMPARE(Md5Hex(QStringLiteral("http://例子.cn/中文")), Md5Hex(QStringLiteral("http://测试.cn/英文")));
    QVERIFY(Md5Hex(QStringLiteral("http://例子.cn/")) != Md5Hex(QStringLiteral("http://例.cn/")));
}

void TestTextHelpers::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0B";
    QTest::newRow("negative") << qint64(-5) << "-5B";
    QTest::newRow("below a kilobyte") << qint64(1023) << "1023B";
    QTest::newRow("one kilobyte") << qint64(1024) << "1.0K";
    QTest::newRow("one and a half kilobytes") << qint64(1536) << "1.5K";
    QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0K";
    QTest::newRow("one megabyte") << qint64(1048576) << "1.0M";
    QTest::newRow("five and a half megabytes") << qint64(5767168) << "5.5M";
    QTest::newRow("largest 32-bit") << qint64(2147483647) << "2048.0M";
    QTest::newRow("three gibibytes") << qint64(3) * 1024 * 1024 * 1024 << "3072.0M";
    QTest::newRow("five gibibytes") << qint64(5) * 1024 * 1024 * 1024 << "5120.0M";
}

void TestTextHelpers::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(bytes), text);
}

void TestTextHelpers::formUrlEncode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("letters and digits") << QByteArray("azAZ09") << "azAZ09";
    QTest::newRow("kept punctuation") << QByteArray("*@._-$!'()") << "*@._-$!'()";
    QTest::newRow("space") << QByteArray("a b") << "a+b";
    QTest::newRow("query characters") << QByteArray("a&b=c/d?e+f%g#h~") << "a%26b%3dc%2fd%3fe%2bf%25g%23h%7e";
    QTest::newRow("utf-8 bytes") << QString::fromUtf8("中 文").toUtf8() << "%e4%b8%ad+%e6%96%87";
    QTest::newRow("gbk bytes") << QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("中"))
                               << "%d6%d0";
    QTest::newRow("zero and control bytes") << QByteArray("\0\n\x7f", 3) << "%00%0a%7f";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestTextHelpers::formUrlEncode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoded);
    QCOMPARE(FormUrlEncode(bytes), encoded);
}

void TestTextHelpers::gb18030_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("writtenAlike"); // the text is written back as the same bytes
    QTest::newRow("ASCII") << QByteArray("a<b>&c") << QStringLiteral("a<b>&c") << true;
    QTest::newRow("code page 936 Chinese")
        << QByteArray("\xD6\xD0\xCE\xC4") << QString::fromUtf8("中文") << true;
    QTest::newRow("code page 936 euro sign 0x80")
        << QByteArray("a\x80\xD6\xD0\x80") << QString::fromUtf8("a€中€") << false;
    QTest::newRow("0x80 as a second byte stays in its character")
        << QByteArray("\x81\x80") << QString(QChar(0x4E90)) << true;
    QTest::newRow("Korean and emoji in four-byte sequences")
        << QByteArray("\x83\x36\x84\x33\x94\x39\xFC\x36") << QString::fromUtf8("한😀") << true;
}

// Reading keeps every code page 936 file as it was; writing loses no character.
void TestTextHelpers::gb18030()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, writtenAlike);
    QCOMPARE(FromGb18030(bytes), text);
    QCOMPARE(FromGb18030(ToGb18030(text)), text);
    QCOMPARE(ToGb18030(text) == bytes, writtenAlike);
}

void TestTextHelpers::displayAddress_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "http://example.com/a.zip?x=1"
                           << "http://example.com/a.zip?x=1";
    QTest::newRow("utf-8 path and query") << "http://example.com/%E4%B8%AD%E6%96%87.zip?q=%ED%95%9C"
                                          << "http://example.com/中文.zip?q=한";
    QTest::newRow("escaped delimiters stay") << "http://example.com/a%2Fb?x=a%26b%3Dc"
                                             << "http://example.com/a%2Fb?x=a%26b%3Dc";
    QTest::newRow("not utf-8 stays encoded") << "http://example.com/%D6%D0.txt"
                                             << "http://example.com/%D6%D0.txt";
    QTest::newRow("about") << "about:blank"
                           << "about:blank";
    QTest::newRow("user and password") << "http://someone:se%40cret@example.com/a"
                                       << "http://example.com/a";
}

void TestTextHelpers::displayAddress()
{
    QFETCH(QString, encoded);
    QFETCH(QString, shown);
    QCOMPARE(DisplayAddress(encoded), shown);
}

void TestTextHelpers::hotKeyModifiersOfStoredShortcut_data()
{
    QTest::addColumn<int>("shortCut");
    QTest::addColumn<uint>("modifiers");
    QTest::newRow("shipped Alt+X") << 32856 << HotKeyAltMask;
    QTest::newRow("Shift+A") << (0x2000 | 'A') << HotKeyShiftMask;
    QTest::newRow("Ctrl+A") << (0x4000 | 'A') << HotKeyControlMask;
    QTest::newRow("all three") << (0xE000 | 'Q') << (HotKeyShiftMask | HotKeyControlMask | HotKeyAltMask);
    QTest::newRow("key alone") << int('X') << 0u;
}

void TestTextHelpers::hotKeyModifiersOfStoredShortcut()
{
    QFETCH(int, shortCut);
    QFETCH(uint, modifiers);
    QCOMPARE(ShortCutToHotKeyModifiers(quint16(shortCut)), modifiers);
}

void TestTextHelpers::hotKeyModifiersOfKeyboardModifiers_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keyboard");
    QTest::addColumn<uint>("modifiers");
    QTest::newRow("none") << Qt::KeyboardModifiers() << 0u;
    QTest::newRow("Shift+Ctrl") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
                                << (HotKeyShiftMask | HotKeyControlMask);
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << HotKeyAltMask;
    QTest::newRow("Meta and keypad ignored")
        << Qt::KeyboardModifiers(Qt::MetaModifier | Qt::KeypadModifier) << 0u;
}

void TestTextHelpers::hotKeyModifiersOfKeyboardModifiers()
{
    QFETCH(Qt::KeyboardModifiers, keyboard);
    QFETCH(uint, modifiers);
    QCOMPARE(ShortCutToHotKeyModifiers(keyboard), modifiers);
}

void TestTextHelpers::fileTypeIconIndex_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("index");
    QTest::newRow("video") << ".mpeg" << 1;
    QTest::newRow("document") << ".docx" << 2;
    QTest::newRow("program") << ".exe" << 3;
    QTest::newRow("audio") << ".wav" << 4;
    QTest::newRow("pdf in capitals") << ".PDF" << 5;
    QTest::newRow("picture, mixed case") << ".Jpeg" << 6;
    QTest::newRow("slides") << ".pptx" << 7;
    QTest::newRow("archive") << ".zip" << 8;
    QTest::newRow("text") << ".log" << 9;
    QTest::newRow("sheet") << ".xlsx" << 10;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("without its dot") << "pdf" << 0;
    QTest::newRow("unknown") << ".7z" << 0;
}

void TestTextHelpers::fileTypeIconIndex()
{
    QFETCH(QString, extension);
    QFETCH(int, index);
    QCOMPARE(FileTypeIconIndex(extension), index);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
