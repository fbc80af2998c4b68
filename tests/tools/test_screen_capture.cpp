// The capture window driven by mouse and keys over a known picture; the clipboard is read back.
#include "browser/tools/screen_capture.h"
#include "browser/tools/undo_history.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace
{

// Every pixel differs from its neighbours and none has the ink's blue of 0.
QImage Pattern()
{
    // Red rises with x and green with y while blue stays at 128, so `InkNear`'s blue-below-30 test
    // never matches the background. For example, pixel (200, 150) is qRgb(127, 127, 128).
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, 128));
    }
    return image;
}

// One clock shared by every synthetic event in all tests. `Send` adds to it before each event, so
// timestamps only grow from 1000.
ulong g_time = 1000;

// Real mouse events carry increasing timestamps; by default presses are far apart.
void Send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons,
          ulong advance = 300)
{
    // Presses, releases and double clicks name the left button as the one that changed. Moves name
    // no button, while `buttons` still says which ones are held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // The default advance of 300 ms puts a press far from the event before it. `Drag` and `Click`
    // pass 10 ms for their moves and release so these form one gesture, and `twoQuickPressesCopy`
    // passes its own gaps.
    g_time += advance;
    event.setTimestamp(g_time);
    QApplication::sendEvent(widget, &event);
}

// Press at `from`, four moves at quarter steps, release at `to`. For (250, 200) to (50, 40) the
// moves land at (200, 160), (150, 120), (100, 80) and (50, 40).
void Drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    Send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        Send(widget, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton, 10);
    Send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, 10);
}

// Press and release at the same point 10 ms apart, with no move between them.
void Click(QWidget *widget, const QPoint &pos)
{
    Send(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Send(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton, 10);
}

// A handle follows the mouse, so each event is given relative to where the handle is now.
void DragHandle(QWidget *handle, const QPoint &by)
{
    // `grip` is the first press point in the parent's coordinates. Each target is `grip` plus a
    // fraction of `by` minus the handle's current position, so the pointer keeps to a straight
    // path in the parent while the handle moves under it.
    const QPoint grip = handle->pos() + QPoint(2, 2);
    Send(handle, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        Send(handle, QEvent::MouseMove, grip + by * i / 4 - handle->pos(), Qt::LeftButton, 10);
    Send(handle, QEvent::MouseButtonRelease, grip + by - handle->pos(), Qt::NoButton, 10);
}

// Gives a null image when the clipboard holds no data. The conversion to RGB32 lets `QCOMPARE`
// match the result against `Pattern()` pixel for pixel.
QImage ClipboardImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Ink (the default red) within two pixels of p.
bool InkNear(const QImage &image, const QPoint &p)
{
    // Scans the 5×5 square around `p`. `image.valid` makes points outside the image count as no
    // ink instead of being read.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.valid(q) && qBlue(image.pixel(q)) < 30 && qRed(image.pixel(q)) > 200)
                return true;
        }
    }
    return false;
}

} // namespace

class TestScreenCapture : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so the null-clipboard checks in `afterAStrokeTheRectangleStaysPut`
    // and the 250 ms row see only what that test itself copied.
    void init() { QGuiApplication::clipboard()->clear(); }
    void selectionCopiesExactlyThatArea();
    void eachToolDrawsIntoTheCopy_data();
    void eachToolDrawsIntoTheCopy();
    void undoGoesBackToTheUntouchedScreen();
    void undoHistoryDropsTheOldestBeyondItsBudget();
    void strokesOnAFourKScreenStayWithinTheBudget();
    void arrowKeysAndHandlesMoveAndResize();
    void afterAStrokeTheRectangleStaysPut();
    void twoQuickPressesCopy_data();
    void twoQuickPressesCopy();
    void toolBarGoesAboveNearTheBottom();
    void textBoxStaysInsideTheRectangle();
};

// After the drag, the bottom-right handle sits at (248, 198), which is two pixels before the
// corner (250, 200). Saving accepts the dialog and puts both an image equal to that area and JPEG
// data of the same size on the clipboard.
void TestScreenCapture::selectionCopiesExactlyThatArea()
{
    TFormScreenCapture form(Pattern());
    // Dragged from bottom-right to top-left: normalised on release.
    Drag(form.ImageScreen, QPoint(250, 200), QPoint(50, 40));
    QVERIFY(form.SelectionDone);
    // The corners (250, 200) and (50, 40) give a width of 250 − 50 = 200 and a height of 200 − 40
    // = 160.
    QCOMPARE(form.Selection(), QRect(50, 40, 200, 160));
    QVERIFY(form.PanelToolBarMain->isVisibleTo(&form));
    QCOMPARE(form.ShapeRightBottom->pos(), QPoint(248, 198));

    form.ToolButtonSave->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(ClipboardImage(), Pattern().copy(50, 40, 200, 160));
    const QByteArray jpeg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/jpeg"));
    QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(200, 160));
}

// Each inked point lies on the shape drawn from (20, 20) to (120, 100). (20, 60) is on the left
// side of the rectangle and the ellipse at mid-height, and (70, 60) is the midpoint of the line,
// the arrow and the freehand path. The text row's point is not used, because that branch searches
// for itself.
void TestScreenCapture::eachToolDrawsIntoTheCopy_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("inked"); // in the selection's coordinates
    // Each stroke goes from (20, 20) to (120, 100).
    QTest::newRow("rectangle") << "ToolButton1" << QPoint(20, 60);
    QTest::newRow("ellipse") << "ToolButton2" << QPoint(20, 60);
    QTest::newRow("line") << "ToolButton3" << QPoint(70, 60);
    QTest::newRow("arrow") << "ToolButton6" << QPoint(70, 60);
    QTest::newRow("freehand") << "ToolButton4" << QPoint(70, 60);
    QTest::newRow("text") << "ToolButton5" << QPoint(-1, -1);
}

void TestScreenCapture::eachToolDrawsIntoTheCopy()
{
    QFETCH(QString, tool);
    QFETCH(QPoint, inked);
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    const QStringList names = {"ToolButton1", "ToolButton2", "ToolButton3",
                               "ToolButton6", "ToolButton4", "ToolButton5"};
    QToolButton *const buttons[] = {form.ToolButton1, form.ToolButton2, form.ToolButton3,
                                    form.ToolButton6, form.ToolButton4, form.ToolButton5};
    // `names` and `buttons` list the tools in the same order, so `indexOf` picks the row's button.
    QToolButton *chosen = buttons[names.indexOf(tool)];
    chosen->click();
    QVERIFY(form.ToolActive);
    // With a tool chosen the toolbar is 68 pixels high, and the font-size panel shows only for the
    // text tool.
    QCOMPARE(form.PanelToolBarMain->height(), 68);
    QCOMPARE(form.PanelFontSize->isVisibleTo(&form), chosen == form.ToolButton5);

    const QImage before = Pattern().copy(50, 40, 200, 160);
    if (chosen == form.ToolButton5) {
        // A click at (20, 20) inside the frame puts the text box at (70, 60) in the form, which is
        // the selection's origin (50, 40) plus the click.
        Click(form.ShapeRect, QPoint(20, 20));
        QVERIFY(form.Memo->isVisibleTo(&form));
        QCOMPARE(form.Memo->pos(), QPoint(70, 60));
        QTest::keyClicks(form.Memo, QStringLiteral("Text AB"));
    } else {
        Drag(form.ShapeRect, QPoint(20, 20), QPoint(120, 100));
    }
    QVERIFY(form.Editing);
    form.ToolButtonSave->click();
    const QImage copied = ClipboardImage();
    QCOMPARE(copied.size(), before.size());

    if (chosen == form.ToolButton5) {
        // The text lands on one line where it was typed, as wide as the box showed it.
        const QFontMetrics metrics(form.Memo->font());
        const int width = metrics.horizontalAdvance(QStringLiteral("Text AB"));
        bool found = false;
        // Rows run from the click down to one line height plus 4. Columns start at three quarters
        // of the text's width, so ink must reach that far to the right on the first line.
        for (int y = 20; y < 24 + metrics.height() && !found; ++y) {
            for (int x = 20 + width * 3 / 4; x < 24 + width && !found; ++x)
                found = InkNear(copied, QPoint(x, y));
        }
        QVERIFY2(found, "the typed text is not drawn on one line where it was typed");
    } else {
        QVERIFY(InkNear(copied, inked));
        QVERIFY(!InkNear(before, inked));
    }
    // Far from the stroke the picture is untouched.
    QCOMPARE(copied.copy(150, 120, 50, 40), before.copy(150, 120, 50, 40));
}

// Each stroke keeps the picture before it. Both Ctrl+Z and `ToolButtonUndoClick` step back once,
// and the untouched screen is the floor.
void TestScreenCapture::undoGoesBackToTheUntouchedScreen()
{
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    form.ToolButton3->click();
    Drag(form.ShapeRect, QPoint(10, 10), QPoint(100, 10));
    const QImage oneLine = form.Picture();
    Drag(form.ShapeRect, QPoint(10, 50), QPoint(100, 50));
    QVERIFY(form.Picture() != oneLine);

    // Only the key release is sent, and it alone undoes one step.
    QTest::keyRelease(&form, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.Picture(), oneLine);
    form.ToolButtonUndoClick();
    QCOMPARE(form.Picture(), Pattern());
    form.ToolButtonUndoClick(); // only the untouched screen is left: it stays
    QCOMPARE(form.Picture(), Pattern());
}

// Each 100×100 RGB32 step takes 40000 bytes, so the budget is 120000 and holds three steps. After
// five pushes steps 2, 3 and 4 are left, and each undo returns the picture before the current one.
void TestScreenCapture::undoHistoryDropsTheOldestBeyondItsBudget()
{
    QList<QImage> steps;
    for (int i = 0; i < 5; ++i) {
        steps.append(QImage(100, 100, QImage::Format_RGB32));
        steps.last().fill(qRgb(i * 40, 0, 0));
    }
    TUndoHistory history(3 * steps.first().sizeInBytes());
    for (const QImage &step : qAsConst(steps))
        history.Push(step);
    QCOMPARE(history.Count(), 3);
    QCOMPARE(history.Bytes(), history.Budget());
    QCOMPARE(history.Undo(), steps.at(3));
    QCOMPARE(history.Undo(), steps.at(2));
    QCOMPARE(history.Undo(), steps.at(2)); // the oldest kept one stays
    QCOMPARE(history.Count(), 1);

    // A picture larger than the whole budget is still kept, alone.
    const QImage large(400, 400, QImage::Format_RGB32);
    // 400×400×4 = 640000 bytes, more than five times the budget, yet this picture displaces all
    // the others and stays as the only entry.
    history.Push(large);
    QCOMPARE(history.Count(), 1);
    QCOMPARE(history.Undo(), large);
}

void TestScreenCapture::strokesOnAFourKScreenStayWithinTheBudget()
{
    // Each picture of this screen is 3840×2160×4 = 33177600 bytes. Twelve strokes each add one,
    // and the budget is checked after every stroke.
    QImage screen(3840, 2160, QImage::Format_RGB32);
    {
        QPainter painter(&screen);
        QLinearGradient gradient(0, 0, 3840, 2160);
        gradient.setColorAt(0, qRgb(0, 200, 128));
        gradient.setColorAt(1, qRgb(255, 40, 128));
        painter.fillRect(screen.rect(), gradient);
    }
    TFormScreenCapture form(screen);
    Drag(form.ImageScreen, QPoint(10, 10), QPoint(3830, 2150));
    form.ToolButton3->click();
    QImage previous;
    for (int stroke = 0; stroke < 12; ++stroke) {
        previous = form.Picture();
        Drag(form.ShapeRect, QPoint(100, 100 + stroke * 100), QPoint(3000, 100 + stroke * 100));
        QVERIFY(form.UndoHistory().Bytes() <= form.UndoHistory().Budget());
    }
    // More than one step is kept, so the first undo returns to the picture from just before the
    // last stroke.
    QVERIFY(form.UndoHistory().Count() > 1);
    QVERIFY(form.Picture() != previous);
    form.ToolButtonUndoClick();
    QCOMPARE(form.Picture(), previous);
    // Past the oldest step kept, undo keeps showing that step.
    for (int i = 0; i < 12; ++i)
        form.ToolButtonUndoClick();
    const QImage oldest = form.Picture();
    form.ToolButtonUndoClick();
    QCOMPARE(form.Picture(), oldest);
    QVERIFY(oldest != screen); // the untouched screen went with the oldest steps
}

void TestScreenCapture::arrowKeysAndHandlesMoveAndResize()
{
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    // Each arrow key moves the rectangle by one pixel: three Right and two Down take (50, 40) to
    // (53, 42).
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(&form, key);
    QCOMPARE(form.Selection(), QRect(53, 42, 200, 160));

    DragHandle(form.ShapeRightBottom, QPoint(10, 5));
    QCOMPARE(form.Selection(), QRect(53, 42, 210, 165));
    // The right and bottom edges stay at 263 and 207 while the top-left moves to (50, 40), which
    // gives 213 × 167.
    DragHandle(form.ShapeLeftTop, QPoint(-3, -2));
    QCOMPARE(form.Selection(), QRect(50, 40, 213, 167));
    // A handle dragged across the opposite edge turns the rectangle round on release.
    DragHandle(form.ShapeRight, QPoint(-233, 0));
    QCOMPARE(form.Selection(), QRect(30, 40, 20, 167));

    // Dragging the frame moves it, never past the picture's edges.
    Drag(form.ShapeRect, QPoint(5, 5), QPoint(-100, 500));
    // The drag by (−105, 495) is clamped at x = 0 and at y = 300 − 167 = 133, which puts the
    // bottom edge on the picture's bottom. The Left and Down keys after it are clamped the same
    // way.
    QCOMPARE(form.Selection(), QRect(0, 300 - 167, 20, 167));
    QTest::keyClick(&form, Qt::Key_Left);
    QTest::keyClick(&form, Qt::Key_Down);
    QCOMPARE(form.Selection(), QRect(0, 300 - 167, 20, 167));
}

void TestScreenCapture::afterAStrokeTheRectangleStaysPut()
{
    // Once a freehand stroke exists, neither arrow keys nor handles move the selection. Escape
    // then rejects the dialog and copies nothing.
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    form.ToolButton4->click();
    Drag(form.ShapeRect, QPoint(10, 10), QPoint(60, 60));
    QTest::keyClick(&form, Qt::Key_Right);
    DragHandle(form.ShapeRightBottom, QPoint(10, 10));
    QCOMPARE(form.Selection(), QRect(50, 40, 200, 160));

    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(ClipboardImage().isNull());
}

void TestScreenCapture::twoQuickPressesCopy_data()
{
    // `gap` is the time from the first press to the double click: 150 ms copies and 250 ms does
    // not, so the limit lies between them.
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("copied");
    QTest::newRow("150 ms") << 150 << true;
    QTest::newRow("250 ms") << 250 << false;
}

void TestScreenCapture::twoQuickPressesCopy()
{
    QFETCH(int, gap);
    QFETCH(bool, copied);
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    // The press gets the default 300 ms, which keeps it apart from the selection drag. The release
    // and the double click split `gap` between them, for example 125 and 125 ms for 250.
    Send(form.ShapeRect, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton);
    Send(form.ShapeRect, QEvent::MouseButtonRelease, QPoint(30, 30), Qt::NoButton, gap / 2);
    Send(form.ShapeRect, QEvent::MouseButtonDblClick, QPoint(30, 30), Qt::LeftButton, gap - gap / 2);
    QCOMPARE(form.result() == QDialog::Accepted, copied);
    QCOMPARE(ClipboardImage() == Pattern().copy(50, 40, 200, 160), copied);
}

void TestScreenCapture::toolBarGoesAboveNearTheBottom()
{
    TFormScreenCapture form(Pattern());
    // The selection is (100, 250, 280, 30), and its bottom is 20 pixels from the picture's edge.
    // The 292 × 31 toolbar therefore goes 5 pixels above it, at y = 250 − 31 − 5 = 214, aligned
    // with x = 100.
    Drag(form.ImageScreen, QPoint(380, 280), QPoint(100, 250));
    QCOMPARE(form.PanelToolBarMain->geometry(), QRect(100, 250 - 31 - 5, 292, 31));
}

void TestScreenCapture::textBoxStaysInsideTheRectangle()
{
    TFormScreenCapture form(Pattern());
    Drag(form.ImageScreen, QPoint(50, 40), QPoint(250, 200));
    form.ToolButton5->click();
    // The click lands at (220, 180) in the form. The text that follows is longer and taller than
    // the 30 × 20 left before the selection's right edge (250) and bottom edge (200).
    Click(form.ShapeRect, QPoint(170, 140));
    QTest::keyClicks(form.Memo, QStringLiteral("a line far wider than the room left"));
    QTest::keyClick(form.Memo, Qt::Key_Return);
    QTest::keyClicks(form.Memo, QStringLiteral("and more lines"));
    QTest::keyClick(form.Memo, Qt::Key_Return);
    QVERIFY(form.Memo->isVisibleTo(&form));
    QCOMPARE(form.Memo->geometry().topLeft(), QPoint(220, 180));
    // The box keeps its top-left at the click, while its right and bottom edges are held at the
    // selection's edges.
    QCOMPARE(form.Memo->x() + form.Memo->width(), 250);
    QCOMPARE(form.Memo->y() + form.Memo->height(), 200);
}

// `QTEST_MAIN` builds the application object that the widgets and the clipboard need.
QTEST_MAIN(TestScreenCapture)
#include "test_screen_capture.moc"
