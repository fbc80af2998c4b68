/*
 * Tests FindFiles, IsFileAllNonZero and LoadThumbnail on files made in one temporary folder.
 * initTestCase builds a tree shared by all FindFiles cases. It holds a hidden file, names in mixed
 * letter case, a folder whose own name matches "*.txt", and a link named like a text file that
 * points to a folder outside the tree. The other tests write their own files into the same folder.
 * The thumbnail tests check the size, format and border, when the result is saved, and that
 * existing targets and undecodable inputs are refused.
 */
#include "common/qrn_function.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Creates missing parent folders first; true only when every byte was written.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every pixel has the same colour, so any pixel inside the thumbnail's border must show it.
QImage SolidImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestFileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findFiles_data();
    void findFiles();
    void findFilesAppendsToTheGivenList();
    void findFilesWithoutListOrFolder();
    void isFileAllNonZero_data();
    void isFileAllNonZero();
    void loadThumbnailSizes_data();
    void loadThumbnailSizes();
    void loadThumbnailDrawsInsideAWhiteBorder();
    void loadThumbnailSavesOnlyWhenAsked();
    void loadThumbnailRefusesExistingThumbnail();
    void loadThumbnailRefusesUndecodableFile();
    void loadThumbnailReadsIconFileHoldingPng();

private:
    // Removed together with everything written into it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_tree;    // the tree searched by FindFiles, with a trailing "/"
    QString m_outside; // a folder outside that tree, reached only through a link
};

void TestFileHelpers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tree = m_dir.filePath(QStringLiteral("tree")) + QLatin1Char('/');
    m_outside = m_dir.filePath(QStringLiteral("outside")) + QLatin1Char('/');
    // "sub.txt" is a folder, not a file, and ".hidden.txt" shows that hidden files are found.
    for (const char *name : {"a.txt", "B.LOG", "Readme", ".hidden.txt", "sub/c.txt", "sub/deeper/f.TXT",
                             "sub.txt/d.log", "sub.txt/e.txt"}) {
        QVERIFY(WriteFile(m_tree + QLatin1String(name), "x"));
    }
    QVERIFY(WriteFile(m_outside + QStringLiteral("keep.txt"), "x"));
    // The link is named "linked.txt" but points to a folder; the expected lists report it as a
    // match and never list keep.txt behind it.
    QVERIFY(QFile::link(m_outside, m_tree + QStringLiteral("linked.txt")));
}

void TestFileHelpers::findFiles_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // "*.*" must also match names without a dot, such as "Readme".
    QTest::newRow("every file, every folder")
        << ""
        << "*.*" << QStringList{".hidden.txt",      "a.txt",         "B.LOG",
                                "linked.txt",       "Readme",        "sub/c.txt",
                                "sub/deeper/f.TXT", "sub.txt/d.log", "sub.txt/e.txt"};
    // Only folders whose own name matches are entered; a link to a folder is never followed.
    QTest::newRow("text files") << ""
                                << "*.txt"
                                << QStringList{".hidden.txt", "a.txt", "linked.txt", "sub.txt/e.txt"};
    // Mask and file name differ in letter case and must still match.
    QTest::newRow("letter case ignored") << ""
                                         << "*.LoG" << QStringList{"B.LOG"};
    // The expected paths still contain "sub/c.txt", so FindFiles must add the missing separator
    // itself.
    QTest::newRow("subfolder without trailing slash")
        << "sub"
        << "*.*" << QStringList{"sub/c.txt", "sub/deeper/f.TXT"};
    QTest::newRow("single name") << ""
                                 << "Readme" << QStringList{"Readme"};
    QTest::newRow("nothing matches") << ""
                                     << "*.exe" << QStringList();
    // A folder that does not exist gives no result and no failure.
    QTest::newRow("missing folder") << "missing"
                                    << "*.*" << QStringList();
}

void TestFileHelpers::findFiles()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    // An empty subfolder means the tree root itself, which already ends in "/".
    const QString folder = subfolder.isEmpty() ? m_tree : m_tree + subfolder;
    QStringList found;
    FindFiles(folder, mask, &found);
    QStringList expectedPaths;
    for (const QString &name : expected)
        expectedPaths.append(m_tree + name);
    // Both lists are sorted the same way, so the order FindFiles returns does not matter here.
    found.sort(Qt::CaseInsensitive);
    expectedPaths.sort(Qt::CaseInsensitive);
    QCOMPARE(found, expectedPaths);
}

void TestFileHelpers::findFilesAppendsToTheGivenList()
{
    // Entries already in the list must stay, with new matches appended after them.
    QStringList list{QStringLiteral("earlier")};
    FindFiles(m_tree + QStringLiteral("sub.txt/"), QStringLiteral("*.log"), &list);
    QCOMPARE(list, (QStringList{QStringLiteral("earlier"), m_tree + QStringLiteral("sub.txt/d.log")}));
}

void TestFileHelpers::findFilesWithoutListOrFolder()
{
    // A null list must be accepted.
    FindFiles(m_tree, QStringLiteral("*.*"), nullptr);
    // An empty folder name must not fall back to the working directory.
    QVERIFY(QDir::setCurrent(m_tree));
    QStringList list;
    FindFiles(QString(), QStringLiteral("*.*"), &list);
    QVERIFY(list.isEmpty());
}

void TestFileHelpers::isFileAllNonZero_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("allNonZero");
    // An error page saved in place of an icon contains no zero byte.
    QTest::newRow("html page") << QByteArray("<html><body>Not found</body></html>\r\n") << true;
    // An empty file counts as all non-zero, but a missing file (checked below) does not.
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("zero at the start") << QByteArray("\0abc", 4) << false;
    // The only zero sits after 300000 other bytes, so the whole file must be scanned.
    QTest::newRow("zero after a long run") << QByteArray(300000, 'x') + QByteArray(1, '\0') << false;
    QTest::newRow("long file without zero") << QByteArray(300000, '\xff') << true;
    // A genuine ICO written by Qt contains zero bytes and must report false.
    QImage icon = SolidImage(16, 16, Qt::red);
    QByteArray iconBytes;
    QBuffer buffer(&iconBytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && icon.save(&buffer, "ICO"));
    QTest::newRow("real icon file") << iconBytes << false;
}

void TestFileHelpers::isFileAllNonZero()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, allNonZero);
    // Each row writes its own file, named by the row's data tag.
    const QString path = m_dir.filePath(QStringLiteral("check/%1").arg(QTest::currentDataTag()));
    QVERIFY(WriteFile(path, content));
    QCOMPARE(IsFileAllNonZero(path), allNonZero);
    QVERIFY(!IsFileAllNonZero(m_dir.filePath(QStringLiteral("check/missing"))));
}

void TestFileHelpers::loadThumbnailSizes_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("wide") << QSize(40, 20) << 16 << QSize(16, 8);
    // The longer side is scaled to `size` and the shorter side is rounded to the nearest pixel,
    // but never below 1. For example 10x30 gives 10*16/30 = 5.33, so 5; 30x20 gives 20*16/30 =
    // 10.67, so 11; 400x1 gives 0.04, kept at 1.
    QTest::newRow("tall, shorter side rounded down") << QSize(10, 30) << 16 << QSize(5, 16);
    QTest::newRow("shorter side rounded up") << QSize(30, 20) << 16 << QSize(16, 11);
    QTest::newRow("enlarged square") << QSize(8, 8) << 18 << QSize(18, 18);
    QTest::newRow("very thin keeps one pixel") << QSize(400, 1) << 16 << QSize(16, 1);
}

void TestFileHelpers::loadThumbnailSizes()
{
    QFETCH(QSize, source);
    QFETCH(int, size);
    QFETCH(QSize, thumbnail);
    const QString imageFile = m_dir.filePath(QStringLiteral("sizes.png"));
    QVERIFY(SolidImage(source.width(), source.height(), Qt::blue).save(imageFile));
    const std::optional<QImage> image =
        LoadThumbnail(imageFile, m_dir.filePath(QStringLiteral("never-written.bmp")), size, false);
    QVERIFY(image.has_value());
    QCOMPARE(image->size(), thumbnail);
    // The result is in RGB888 format, so it has no alpha channel.
    QCOMPARE(image->format(), QImage::Format_RGB888);
}

void TestFileHelpers::loadThumbnailDrawsInsideAWhiteBorder()
{
    const QString imageFile = m_dir.filePath(QStringLiteral("border.png"));
    QVERIFY(SolidImage(32, 32, Qt::red).save(imageFile));
    const std::optional<QImage> image =
        LoadThumbnail(imageFile, m_dir.filePath(QStringLiteral("border-thumb.bmp")), 16, false);
    QVERIFY(image.has_value());
    // A 1 px white frame runs along every edge of the 16 px result, including the middle of the
    // bottom row; the red image begins at (1,1).
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15), QPoint(8, 15)})
        QCOMPARE(image->pixelColor(corner), QColor(Qt::white));
    for (const QPoint inside : {QPoint(1, 1), QPoint(8, 8), QPoint(14, 14)})
        QCOMPARE(image->pixelColor(inside), QColor(Qt::red));
}

void TestFileHelpers::loadThumbnailSavesOnlyWhenAsked()
{
    const QString imageFile = m_dir.filePath(QStringLiteral("save.png"));
    QVERIFY(SolidImage(20, 10, Qt::green).save(imageFile));

    const QString unsaved = m_dir.filePath(QStringLiteral("unsaved.bmp"));
    QVERIFY(LoadThumbnail(imageFile, unsaved, 16, false).has_value());
    // Nothing is written when saving is not asked for.
    QVERIFY(!QFile::exists(unsaved));

    // Saving must also work for a target name with no suffix to pick a format from; the reload
    // goes by content.
    for (const QString &name : {QStringLiteral("saved.png"), QStringLiteral("saved-without-suffix")}) {
        const QString saved = m_dir.filePath(name);
        const std::optional<QImage> image = LoadThumbnail(imageFile, saved, 16, true);
        QVERIFY(image.has_value());
        const QImage reloaded(saved);
        // A 20x10 source becomes 16x8.
        QCOMPARE(reloaded.size(), QSize(16, 8));
        QCOMPARE(reloaded.pixelColor(8, 4), image->pixelColor(8, 4));
    }
}

void TestFileHelpers::loadThumbnailRefusesExistingThumbnail()
{
    const QString imageFile = m_dir.filePath(QStringLiteral("exists.png"));
    const QString thumbnail = m_dir.filePath(QStringLiteral("exists-thumb.bmp"));
    QVERIFY(SolidImage(20, 20, Qt::green).save(imageFile));
    QVERIFY(WriteFile(thumbnail, "old"));
    // An existing target is refused even with saving on, and its old content stays untouched.
    QVERIFY(!LoadThumbnail(imageFile, thumbnail, 16, true).has_value());
    QFile old(thumbnail);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TestFileHelpers::loadThumbnailRefusesUndecodableFile()
{
    const QString page = m_dir.filePath(QStringLiteral("page.ico"));
    QVERIFY(WriteFile(page, "<html><body>404</body></html>"));
    const QString thumbnail = m_dir.filePath(QStringLiteral("page-thumb.bmp"));
    // An HTML page named ".ico" and a missing file both give no image, and neither leaves a
    // thumbnail behind.
    QVERIFY(!LoadThumbnail(page, thumbnail, 16, true).has_value());
    QVERIFY(!LoadThumbnail(m_dir.filePath(QStringLiteral("missing.png")), thumbnail, 16, true).has_value());
    QVERIFY(!QFile::exists(thumbnail));
}

void TestFileHelpers::loadThumbnailReadsIconFileHoldingPng()
{
    // Sites often serve a PNG as their favicon; the cached file is still named ".ico".
    const QString iconFile = m_dir.filePath(QStringLiteral("png-inside.ico"));
    // PNG bytes under an ".ico" name, so decoding must go by content, not by suffix.
    QVERIFY(SolidImage(32, 32, Qt::red).save(iconFile, "PNG"));
    const std::optional<QImage> image =
        LoadThumbnail(iconFile, m_dir.filePath(QStringLiteral("png-inside-thumb.bmp")), 16, false);
    QVERIFY(image.has_value());
    QCOMPARE(image->pixelColor(8, 8), QColor(Qt::red));
}

QTEST_MAIN(TestFileHelpers)
#include "test_file_helpers.moc"
