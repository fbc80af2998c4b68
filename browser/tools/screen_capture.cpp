/*
 * Shows a screenshot of the whole virtual desktop in a frameless window, lets the user drag out a
 * selection with eight resize handles, and then offers a toolbar for drawing rectangles, ellipses,
 * lines, arrows, freehand strokes and text. Mouse events from the picture, the selection frame and
 * the handles are routed through eventFilter to per-widget handlers, and the flags SelectionDone,
 * Editing, ToolActive and Drawing decide which handler acts. Strokes are painted straight into
 * m_picture, clipped to the selection, and snapshots of the selected area go to m_undo for undo. A
 * double press, a double click or the save button copies the selection to the clipboard and closes
 * the window.
 */
#include "browser/tools/screen_capture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace
{

// 292 leaves room for the last button at x 258 plus its 30-pixel width inside the frame.
constexpr int ToolBarWidth = 292;
constexpr int ToolBarOneRow = 31;
// The second row of panels starts at y 35 and is 31 high, so 68 covers both rows plus the frame.
constexpr int ToolBarTwoRows = 68;
// Handles are placed 2 pixels before the point they mark, which centres a 5-pixel square on it.
constexpr int HandleSize = 5;
// Two presses on the selection frame within this many milliseconds, compared by event timestamps,
// count as a double press.
constexpr ulong DoublePressMs = 200;

// Wide1 to Wide3 must stay consecutive and in this order: ToolIcon derives the drawn bar's
// thickness from their distance to Wide1.
enum class TIcon { Rectangle, Ellipse, Line, Arrow, Pen, Text, Undo, Close, Save, Wide1, Wide2, Wide3 };

// The toolbar's pictures, drawn rather than shipped as files.
QImage ToolIcon(TIcon icon)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (icon) {
    case TIcon::Rectangle: p.drawRect(QRectF(3.5, 5.5, 13, 10)); break;
    case TIcon::Ellipse: p.drawEllipse(QRectF(3.5, 5.5, 13, 10)); break;
    case TIcon::Line: p.drawLine(QPointF(4, 16), QPointF(16, 4)); break;
    case TIcon::Arrow:
        p.drawLine(QPointF(4, 16), QPointF(14, 6));
        p.setBrush(QColor(40, 40, 40));
        p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(9, 6.5), QPointF(13.5, 11)}));
        break;
    case TIcon::Pen: {
        QPainterPath path(QPointF(3, 14));
        path.cubicTo(QPointF(7, 4), QPointF(10, 18), QPointF(17, 6));
        p.drawPath(path);
        break;
    }
    case TIcon::Text: {
        QFont font = p.font();
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case TIcon::Undo: {
        QPainterPath path(QPointF(15, 15));
        path.cubicTo(QPointF(16, 7), QPointF(10, 5), QPointF(5, 8));
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(5, 4), QPointF(5, 8.5), QPointF(9.5, 9)}));
        break;
    }
    case TIcon::Close:
        p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case TIcon::Save:
        p.setPen(QPen(QColor(30, 140, 50), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(8.5, 14.5), QPointF(16, 5)}));
        break;
    case TIcon::Wide1:
    case TIcon::Wide2:
    case TIcon::Wide3: {
        // Gives 1, 2 or 3; for Wide2 the bar starts at y 9 and is 4 pixels high, for Wide3 at y 9
        // and 6 high.
        const int width = 1 + int(icon) - int(TIcon::Wide1);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(3, 10 - width / 2, 14, width * 2);
        break;
    }
    }
    return image;
}

// The 16 basic colours, in the grid's order (two rows of eight).
const QColor &BasicColor(int index)
{
    static const QColor colors[16] = {
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
        QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255),
    };
    // No range check here; callers pass 0 to 15, which SetForegroundIndex enforces for the stored
    // index.
    return colors[index];
}

// A GDI+-style arrow: a small triangle cap at the start, a filled head of 3 x 2.5 pen widths at
// the end.
void DrawArrow(QPainter &painter, const QPointF &from, const QPointF &to, const QColor &color, qreal width)
{
    const QLineF line(from, to);
    // A line shorter than one pixel draws nothing, which also keeps the division below from using
    // a zero length.
    if (line.length() < 1)
        return;
    const QPointF along = (to - from) / line.length();
    const QPointF across(-along.y(), along.x());
    // With width 8 the head is 20 long and 24 wide, the half-width at its base being 1.5 times the
    // width.
    const qreal headLength = 2.5 * width;
    const QPointF headBase = to - along * headLength;
    painter.setRenderHint(QPainter::Antialiasing);
    // The shaft stops at the head's base with a flat cap so it never shows past the point; for a
    // line no longer than the head only the head is drawn.
    if (line.length() > headLength) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(from, headBase);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(QPolygonF({to, headBase + across * 1.5 * width, headBase - across * 1.5 * width}));
    // The tail cap is a small triangle across the start point, pointing half a width back along
    // the line.
    painter.drawPolygon(
        QPolygonF({from + across * width / 2, from - across * width / 2, from - along * width / 2}));
}

} // namespace

TShape::TShape(const QColor &pen, const QColor &brush, QWidget *parent)
    : QWidget(parent), m_pen(pen), m_brush(brush)
{
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_pen);
    if (m_brush.isValid())
        p.setBrush(m_brush);
    // Shrinking by one pixel keeps the 1-pixel outline inside the widget; with an invalid brush
    // only the outline is drawn, which is how the selection frame differs from the filled handles.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TPictureView::TPictureView(const QImage &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    // The picture covers the whole widget, so Qt does not need to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPictureView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Only the exposed part is drawn, using the same rectangle in widget and picture, so the view
    // must sit at the window's origin at the picture's size.
    p.drawImage(event->rect(), m_picture, event->rect());
}

TColorGrid::TColorGrid(QWidget *parent) : QWidget(parent)
{
    // Eight columns of 20-pixel cells by two rows of 14-pixel cells, 160 x 28 in all.
    setFixedSize(8 * 20, 2 * 14);
    setCursor(Qt::PointingHandCursor);
}

QColor TColorGrid::ForegroundColor() const
{
    return BasicColor(m_foreground);
}

void TColorGrid::SetForegroundIndex(int index)
{
    // Out-of-range and unchanged indexes are ignored, so ForegroundChanged is emitted only for a
    // real change.
    if (index < 0 || index > 15 || index == m_foreground)
        return;
    m_foreground = index;
    update();
    emit ForegroundChanged(ForegroundColor());
}

QRect TColorGrid::cellRect(int index) const
{
    // For example, index 9 is the second cell of the second row, at (20, 14).
    return QRect((index % 8) * 20, (index / 8) * 14, 20, 14);
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect cell = cellRect(i);
        // The one-pixel inset leaves a gap between cells, where the selected cell's black and
        // white outlines go.
        p.fillRect(cell.adjusted(1, 1, -1, -1), BasicColor(i));
        if (i == m_foreground) {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(cell.adjusted(1, 1, -2, -2));
        }
    }
}

void TColorGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < 16; ++i) {
        // Cells do not overlap, so at most one matches a press.
        if (cellRect(i).contains(event->pos()))
            SetForegroundIndex(i);
    }
}

TFormScreenCapture::TFormScreenCapture(const QImage &screen, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(screen.convertToFormat(QImage::Format_RGB32))
{
    setWindowTitle(QStringLiteral("截图"));
    setFixedSize(m_picture.size());
    setFocusPolicy(Qt::StrongFocus);

    ImageScreen = new TPictureView(m_picture, this);
    ImageScreen->setGeometry(rect());
    ImageScreen->setCursor(Qt::CrossCursor);
    ImageScreen->installEventFilter(this);

    const QColor highlight = palette().color(QPalette::Highlight);
    ShapeRect = new TShape(highlight, QColor(), this);
    ShapeRect->setCursor(Qt::SizeAllCursor);
    ShapeRect->setMouseTracking(true);
    ShapeRect->installEventFilter(this);
    ShapeRect->hide();

    // Clockwise from the top-left corner; a handle's place in m_handles plus one is the case
    // number ShapeHandleMouseMove switches on.
    const Qt::CursorShape handleCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (const Qt::CursorShape shape : handleCursors) {
        auto *handle = new TShape(highlight, highlight, this);
        handle->resize(HandleSize, HandleSize);
        handle->setCursor(shape);
        handle->installEventFilter(this);
        handle->hide();
        m_handles.append(handle);
    }
    ShapeLeftTop = m_handles[0];
    ShapeTop = m_handles[1];
    ShapeRightTop = m_handles[2];
    ShapeRight = m_handles[3];
    ShapeRightBottom = m_handles[4];
    ShapeBottom = m_handles[5];
    ShapeLeftBottom = m_handles[6];
    ShapeLeft = m_handles[7];

    LabelSize = new QLabel(this);
    LabelSize->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 1px 4px; }"));
    LabelSize->hide();

    Memo = new QPlainTextEdit(this);
    QFont memoFont(QStringLiteral("SimSun"));
    memoFont.setPointSize(9);
    Memo->setFont(memoFont);
    Memo->setFrameStyle(QFrame::Box | QFrame::Plain);
    Memo->document()->setDocumentMargin(1);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = Memo->palette();
    // A transparent base lets the screenshot show behind the typed text, as it will look once
    // drawn into the picture.
    memoPalette.setColor(QPalette::Base, Qt::transparent);
    Memo->setPalette(memoPalette);
    Memo->hide();
    // The box grows with its text through FitMemo, since both scroll bars are off.
    connect(Memo, &QPlainTextEdit::textChanged, this, &TFormScreenCapture::FitMemo);

    buildToolBar();
}

QToolButton *TFormScreenCapture::addToolButton(QWidget *panel, int x, const QString &tip, const QImage &icon)
{
    auto *button = new QToolButton(panel);
    button->setGeometry(x, 1, 30, 29);
    button->setIcon(QIcon(QPixmap::fromImage(icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TFormScreenCapture::buildToolBar()
{
    auto *bar = new QFrame(this);
    PanelToolBarMain = bar;
    bar->setFrameStyle(QFrame::Box | QFrame::Plain);
    bar->setAutoFillBackground(true);
    bar->resize(ToolBarWidth, ToolBarOneRow);
    bar->hide();

    ToolButton1 = addToolButton(bar, 2, QStringLiteral("矩形"), ToolIcon(TIcon::Rectangle));
    ToolButton2 = addToolButton(bar, 32, QStringLiteral("椭圆"), ToolIcon(TIcon::Ellipse));
    ToolButton3 = addToolButton(bar, 62, QStringLiteral("直线"), ToolIcon(TIcon::Line));
    ToolButton6 = addToolButton(bar, 92, QStringLiteral("箭头"), ToolIcon(TIcon::Arrow));
    ToolButton4 = addToolButton(bar, 122, QStringLiteral("画笔"), ToolIcon(TIcon::Pen));
    ToolButton5 = addToolButton(bar, 152, QStringLiteral("文字"), ToolIcon(TIcon::Text));
    for (int x : {185, 253}) {
        auto *separator = new QFrame(bar);
        separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        separator->setGeometry(x, 4, 2, 23);
    }
    ToolButtonUndo = addToolButton(bar, 190, QStringLiteral("撤销"), ToolIcon(TIcon::Undo));
    ToolButtonClose = addToolButton(bar, 220, QStringLiteral("退出截图"), ToolIcon(TIcon::Close));
    ToolButtonSave = addToolButton(bar, 258, QStringLiteral("完成截图"), ToolIcon(TIcon::Save));

    // drawStroke, finishStroke and drawShape tell the tools apart by these pointers, not by their
    // place in this list.
    m_tools = {ToolButton1, ToolButton2, ToolButton3, ToolButton6, ToolButton4, ToolButton5};
    for (QToolButton *tool : m_tools) {
        tool->setCheckable(true);
        connect(tool, &QToolButton::clicked, this, [this, tool] { ToolButtonClick(tool); });
    }
    connect(ToolButtonUndo, &QToolButton::clicked, this, &TFormScreenCapture::ToolButtonUndoClick);
    connect(ToolButtonClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ToolButtonSave, &QToolButton::clicked, this, &TFormScreenCapture::CopyToClipboard);

    PanelWide = new QWidget(bar);
    // Both second-row panels share one place; ToolButtonClick shows the font-size panel for the
    // text tool and the width panel for the others.
    PanelWide->setGeometry(2, 35, 96, 31);
    ToolButtonWide1 = addToolButton(PanelWide, 0, QStringLiteral("细"), ToolIcon(TIcon::Wide1));
    ToolButtonWide2 = addToolButton(PanelWide, 30, QStringLiteral("中"), ToolIcon(TIcon::Wide2));
    ToolButtonWide3 = addToolButton(PanelWide, 60, QStringLiteral("粗"), ToolIcon(TIcon::Wide3));
    for (QToolButton *wide : {ToolButtonWide1, ToolButtonWide2, ToolButtonWide3}) {
        wide->setCheckable(true);
        connect(wide, &QToolButton::clicked, this, [this, wide] { WideButtonClick(wide); });
    }
    ToolButtonWide1->setChecked(true);

    PanelFontSize = new QWidget(bar);
    PanelFontSize->setGeometry(2, 35, 96, 31);
    auto *sizeLabel = new QLabel(QStringLiteral("字号"), PanelFontSize);
    sizeLabel->setGeometry(4, 4, 30, 22);
    ComboBoxFontSize = new QComboBox(PanelFontSize);
    ComboBoxFontSize->setGeometry(36, 4, 56, 22);
    ComboBoxFontSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
                                QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"),
                                QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20")});
    ComboBoxFontSize->setCurrentText(QStringLiteral("9"));
    PanelFontSize->hide();
    connect(ComboBoxFontSize, &QComboBox::currentTextChanged, this, [this](const QString &size) {
        QFont font = Memo->font();
        font.setPointSize(size.toInt());
        Memo->setFont(font);
        FitMemo();
    });

    ColorGrid = new TColorGrid(bar);
    ColorGrid->move(112, 37);
    connect(ColorGrid, &TColorGrid::ForegroundChanged, this, [this](const QColor &color) {
        QPalette memoPalette = Memo->palette();
        memoPalette.setColor(QPalette::Text, color);
        Memo->setPalette(memoPalette);
    });
    QPalette memoPalette = Memo->palette();
    // The grid only signals on a change, so the box's text colour is set once here from the grid's
    // starting colour.
    memoPalette.setColor(QPalette::Text, ColorGrid->ForegroundColor());
    Memo->setPalette(memoPalette);
}

QImage TFormScreenCapture::GrabScreen()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QImage();
    // The virtual geometry spans all screens; each grab is drawn at its offset from its top-left,
    // so a screen at (-1920, 0) on a desktop starting there lands at (0, 0), and areas no screen
    // covers stay black.
    const QRect desktop = primary->virtualGeometry();
    QImage picture(desktop.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const QPixmap shot = screen->grabWindow(0);
        painter.drawPixmap(QRect(area.topLeft() - desktop.topLeft(), area.size()), shot);
    }
    return picture;
}

bool TFormScreenCapture::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only the four mouse event types are routed; all others go on as usual.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A quick second press arrives as a double click: inside the rectangle it is just a press.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (watched == ImageScreen) {
        // A double click on the picture copies only once a selection exists; before that it starts
        // a new selection like a press.
        if (type == QEvent::MouseButtonDblClick && SelectionDone)
            CopyToClipboard();
        else if (press)
            ImageScreenMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            ImageScreenMouseMove(mouse);
        else
            ImageScreenMouseUp(mouse);
        // Returning true keeps the watched widgets from handling the mouse themselves.
        return true;
    }
    if (watched == ShapeRect) {
        if (press)
            ShapeRectMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            ShapeRectMouseMove(mouse);
        else
            ShapeRectMouseUp(mouse);
        return true;
    }
    for (TShape *handle : qAsConst(m_handles)) {
        if (watched != handle)
            continue;
        if (press)
            ShapeHandleMouseDown(handle, mouse);
        else if (type == QEvent::MouseMove)
            ShapeHandleMouseMove(handle, mouse);
        else
            ShapeHandleMouseUp(handle, mouse);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormScreenCapture::ImageScreenMouseDown(QMouseEvent *event)
{
    // Once the selection is fixed, presses on the picture outside it do nothing.
    if (SelectionDone || event->button() != Qt::LeftButton)
        return;
    m_selStart = event->pos();
    m_left = m_selStart.x();
    m_top = m_selStart.y();
    m_width = 0;
    m_height = 0;
    // Without normalising, the press point stays the fixed corner while the drag gives a signed
    // width and height.
    PlaceHandles(false);
    ShapeRect->show();
}

void TFormScreenCapture::ImageScreenMouseMove(QMouseEvent *event)
{
    if (SelectionDone || !(event->buttons() & Qt::LeftButton))
        return;
    m_width = event->pos().x() - m_selStart.x();
    // Dragging up or left makes these negative; PlaceHandles still draws the frame from the
    // smaller corner.
    m_height = event->pos().y() - m_selStart.y();
    PlaceHandles(false);
}

void TFormScreenCapture::ImageScreenMouseUp(QMouseEvent *event)
{
    // A hidden frame means no press started here, so a release alone does not end a selection.
    if (SelectionDone || event->button() != Qt::LeftButton || ShapeRect->isHidden())
        return;
    ImageScreen->setCursor(Qt::ArrowCursor);
    SelectionDone = true;
    // Normalising makes m_left and m_top the top-left corner with non-negative sizes, which the
    // copying, clipping and inSelection all rely on.
    PlaceHandles(true);
    PlaceToolBar();
    PanelToolBarMain->show();
    PanelToolBarMain->raise();
}

void TFormScreenCapture::PlaceHandles(bool normalise)
{
    if (normalise) {
        if (m_width < 0) {
            // For example, left 100 with width -40 becomes left 60 with width 40.
            m_left += m_width;
            m_width = -m_width;
        }
        if (m_height < 0) {
            m_top += m_height;
            m_height = -m_height;
        }
    }
    const int l = m_left, t = m_top, w = m_width, h = m_height;
    ShapeRect->setGeometry(std::min(l, l + w), std::min(t, t + h), std::abs(w), std::abs(h));
    ShapeLeftTop->move(l - 2, t - 2);
    ShapeTop->move(l + w / 2 - 2, t - 2);
    ShapeRightTop->move(l + w - 2, t - 2);
    // These take coordinates from handles already moved above, so the order of the moves matters.
    ShapeRight->move(ShapeRightTop->x(), t + h / 2 - 2);
    ShapeRightBottom->move(ShapeRightTop->x(), t + h - 2);
    ShapeBottom->move(ShapeTop->x(), ShapeRightBottom->y());
    ShapeLeftBottom->move(ShapeLeftTop->x(), ShapeRightBottom->y());
    ShapeLeft->move(ShapeLeftTop->x(), ShapeRight->y());
    for (TShape *handle : qAsConst(m_handles)) {
        handle->show();
        handle->raise();
    }

    LabelSize->setText(QStringLiteral("%1 × %2").arg(std::abs(w)).arg(std::abs(h)));
    LabelSize->adjustSize();
    const int top = std::min(t, t + h);
    LabelSize->move(std::min(l, l + w),
                    top >= LabelSize->height() + 3 ? top - LabelSize->height() - 3 : top + 3);
    LabelSize->show();
}

void TFormScreenCapture::PlaceToolBar()
{
    const int barHeight = PanelToolBarMain->height();
    // The toolbar goes 5 pixels below the selection, or 5 pixels above it when it would run past
    // the picture's bottom; it uses the bar's current height of one or two rows.
    int top = m_top + m_height + 5;
    if (top + barHeight > m_picture.height())
        top = m_top - barHeight - 5;
    // The left edge is clamped so the bar's right end stays within the picture.
    PanelToolBarMain->move(std::min(m_left, m_picture.width() - ToolBarWidth), top);
}

void TFormScreenCapture::MoveSelection(int left, int top)
{
    // Keeps the whole selection inside the picture: with a 1920-wide picture and width 300, a left
    // of 1700 becomes 1620.
    m_left = std::max(0, std::min(left, m_picture.width() - m_width));
    m_top = std::max(0, std::min(top, m_picture.height() - m_height));
    PlaceHandles(false);
    PlaceToolBar();
}

void TFormScreenCapture::ShapeHandleMouseDown(TShape *, QMouseEvent *event)
{
    // Handles stop working once drawing has started, because the strokes belong to the selected
    // area.
    if (Editing || event->button() != Qt::LeftButton)
        return;
    m_handleStart = event->pos();
    PanelToolBarMain->hide();
}

void TFormScreenCapture::ShapeHandleMouseMove(TShape *handle, QMouseEvent *event)
{
    if (Editing || !(event->buttons() & Qt::LeftButton))
        return;
    // m_handleStart is the press point inside the handle, so moving the handle by the offset from
    // it keeps the handle under the cursor.
    handle->move(handle->pos() + event->pos() - m_handleStart);
    const QPoint h = handle->pos();
    switch (m_handles.indexOf(handle) + 1) {
    case 1:
        // Adding 2 undoes the centring offset, and the opposite edge comes from the handles'
        // positions set by the last PlaceHandles; a handle dragged past that edge gives a negative
        // size until the release normalises it.
        m_left = h.x() + 2;
        m_top = h.y() + 2;
        m_width = ShapeRight->x() - h.x();
        m_height = ShapeBottom->y() - h.y();
        break;
    case 2:
        m_top = h.y() + 2;
        m_height = ShapeBottom->y() - h.y();
        break;
    case 3:
        m_top = h.y() + 2;
        m_width = h.x() - ShapeLeft->x();
        m_height = ShapeBottom->y() - h.y();
        break;
    case 4: m_width = h.x() - ShapeLeft->x(); break;
    case 5:
        m_width = h.x() - ShapeLeft->x();
        m_height = h.y() - ShapeTop->y();
        break;
    case 6: m_height = h.y() - ShapeTop->y(); break;
    case 7:
        m_left = h.x() + 2;
        m_width = ShapeRight->x() - h.x();
        m_height = h.y() - ShapeTop->y();
        break;
    case 8:
        m_left = h.x() + 2;
        m_width = ShapeRight->x() - h.x();
        break;
    }
    PlaceHandles(false);
}

void TFormScreenCapture::ShapeHandleMouseUp(TShape *, QMouseEvent *event)
{
    if (Editing || event->button() != Qt::LeftButton)
        return;
    PlaceHandles(true);
    PlaceToolBar();
    PanelToolBarMain->show();
}

QToolButton *TFormScreenCapture::currentTool() const
{
    for (QToolButton *tool : m_tools) {
        if (tool->isChecked())
            return tool;
    }
    return nullptr;
}

int TFormScreenCapture::lineWidth() const
{
    if (ToolButtonWide2->isChecked())
        return 2;
    if (ToolButtonWide3->isChecked())
        return 3;
    // Width 1 is also used when no width button is checked, which happens after the checked one is
    // clicked again.
    return 1;
}

qreal TFormScreenCapture::arrowWidth() const
{
    if (ToolButtonWide1->isChecked())
        return 6.6;
    if (ToolButtonWide2->isChecked())
        return 8;
    if (ToolButtonWide3->isChecked())
        return 10;
    return 6;
}

bool TFormScreenCapture::inSelection(const QPoint &p) const
{
    // The point is in the frame's coordinates and both ends are inclusive, so a width of 100
    // accepts x from 0 to 100.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= m_width && p.y() <= m_height;
}

void TFormScreenCapture::ShapeRectMouseDown(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const ulong now = event->timestamp();
    // Only the time since the last press counts, since m_pressed stays true after the first press.
    if (m_pressed && now - m_lastPressTime <= DoublePressMs) {
        CopyToClipboard();
        return;
    }
    m_pressed = true;
    m_pressPoint = event->pos();
    m_lastPressTime = now;
    // Each press saves the selected area so the rubber-band tools can put it back on every move.
    m_backup = m_picture.copy(m_left, m_top, m_width, m_height);
}

void TFormScreenCapture::ShapeRectMouseMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        // With no button held, the cursor only shows whether a drawing tool is active once editing
        // has begun.
        if (Editing)
            ShapeRect->setCursor(ToolActive ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    if (ToolActive) {
        if (!inSelection(event->pos()))
            return;
        // The first stroke saves a snapshot of the untouched area before anything is drawn.
        BeginEditing();
        drawStroke(event->pos());
        // Set after the first segment so the pen tool draws each later segment from the previous
        // point.
        Drawing = true;
    } else if (!Editing) {
        // The frame moves along with the selection, so the press point stays valid as the grab
        // offset during the drag.
        MoveSelection(m_left + event->pos().x() - m_pressPoint.x(),
                      m_top + event->pos().y() - m_pressPoint.y());
    }
}

void TFormScreenCapture::ShapeRectMouseUp(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A plain click with the text tool places the text box too.
    if (currentTool() == ToolButton5)
        BeginEditing();
    // A release after moving the selection, with no editing begun, ends here.
    if (!Editing)
        return;
    SetFrameCursors(Qt::ArrowCursor);
    // A release outside the selection ends the stroke at the last point drawn inside it.
    finishStroke(inSelection(event->pos()) ? event->pos() : m_lastPoint);
    pushSnapshot();
    Drawing = false;
}

void TFormScreenCapture::SetFrameCursors(Qt::CursorShape shape)
{
    ShapeRect->setCursor(shape);
    for (TShape *handle : qAsConst(m_handles))
        handle->setCursor(shape);
}

void TFormScreenCapture::BeginEditing()
{
    if (Editing)
        return;
    // Runs once; the snapshot pushed here is the state before the first edit.
    Editing = true;
    pushSnapshot();
}

// Strokes are drawn in the rectangle's coordinates and never reach past it: only its area is
// kept for undo, and only its area is copied.
void TFormScreenCapture::BeginDrawing(QPainter &painter)
{
    // The painter is begun on the caller's QPainter, so it ends when the caller's painter goes out
    // of scope.
    painter.begin(&m_picture);
    painter.translate(m_left, m_top);
    painter.setClipRect(QRect(0, 0, m_width, m_height));
}

void TFormScreenCapture::restoreBackup()
{
    QPainter painter(&m_picture);
    // Puts back the area saved at the press, wiping the shape drawn on the previous move.
    painter.drawImage(m_left, m_top, m_backup);
}

// Rubber band: each move puts the backup back and draws the shape anew, so only the last one stays.
void TFormScreenCapture::drawStroke(const QPoint &p)
{
    QToolButton *tool = currentTool();
    if (tool == ToolButton1 || tool == ToolButton2 || tool == ToolButton3) {
        restoreBackup();
        // Shapes and arrows always span from the press point to the current point; the pen instead
        // adds one segment per move without restoring.
        drawShape(m_pressPoint, p);
    } else if (tool == ToolButton6) {
        restoreBackup();
        QPainter painter;
        BeginDrawing(painter);
        DrawArrow(painter, m_pressPoint, p, ColorGrid->ForegroundColor(), arrowWidth());
    } else if (tool == ToolButton4) {
        QPainter painter;
        BeginDrawing(painter);
        painter.setPen(QPen(ColorGrid->ForegroundColor(), lineWidth(), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(Drawing ? m_lastPoint : m_pressPoint, p);
    }
    m_lastPoint = p;
    ImageScreen->update();
}

void TFormScreenCapture::finishStroke(const QPoint &p)
{
    QToolButton *tool = currentTool();
    if (tool == ToolButton1 || tool == ToolButton2 || tool == ToolButton3) {
        // The arrow and pen are already final from the last move; only shapes are drawn once more
        // here.
        restoreBackup();
        drawShape(m_pressPoint, p);
        ImageScreen->update();
    } else if (tool == ToolButton5) {
        // The text tool first draws the previous box's text, then opens an empty box at the new
        // press point.
        CommitText();
        PlaceMemo();
    }
}

void TFormScreenCapture::drawShape(const QPoint &from, const QPoint &to)
{
    QPainter painter;
    BeginDrawing(painter);
    painter.setPen(QPen(ColorGrid->ForegroundColor(), lineWidth()));
    painter.setBrush(Qt::NoBrush);
    // Normalising lets the drag go in any direction; the line alone keeps the raw order of its
    // points.
    const QRect box = QRect(from, to).normalized();
    QToolButton *tool = currentTool();
    if (tool == ToolButton1)
        painter.drawRect(box);
    else if (tool == ToolButton2)
        painter.drawEllipse(box);
    else
        painter.drawLine(from, to);
}

void TFormScreenCapture::pushSnapshot()
{
    // Only the selected area is kept, matching what BeginDrawing lets strokes touch.
    m_undo.Push(m_picture.copy(m_left, m_top, m_width, m_height));
}

void TFormScreenCapture::ToolButtonClick(QToolButton *button)
{
    // Switching tools first draws any pending text and records it for undo.
    if (CommitText())
        pushSnapshot();
    // The toolbar becomes two rows on the first tool click and stays so.
    PanelToolBarMain->resize(ToolBarWidth, ToolBarTwoRows);
    for (QToolButton *tool : qAsConst(m_tools)) {
        if (tool != button)
            tool->setChecked(false);
    }
    // Clicking the checked tool again unchecks it and ends drawing, but Editing stays set, so the
    // selection can no longer be moved or resized.
    ToolActive = button->isChecked();
    PanelFontSize->setVisible(button == ToolButton5);
    PanelWide->setVisible(button != ToolButton5);
    // The bar's new height may push it above the selection.
    PlaceToolBar();
}

void TFormScreenCapture::WideButtonClick(QToolButton *button)
{
    // The width buttons are exclusive, but clicking the checked one leaves none checked.
    for (QToolButton *wide : {ToolButtonWide1, ToolButtonWide2, ToolButtonWide3}) {
        if (wide != button)
            wide->setChecked(false);
    }
}

// Draws the typed text into the picture where the text box shows it; true when there was text.
bool TFormScreenCapture::CommitText()
{
    const QString text = Memo->toPlainText();
    // The inset aligns the drawn text with the text inside the box's frame and document margin.
    const int inset = Memo->frameWidth() + int(Memo->document()->documentMargin());
    const QRect box = Memo->geometry().adjusted(inset, inset, -inset, -inset);
    // The picture is drawn in pixels: the same pixel size as the box shows on this screen.
    QFont font = Memo->font();
    // For example, 9 points at 96 dots per inch gives 12 pixels.
    font.setPixelSize(qRound(font.pointSizeF() * Memo->logicalDpiY() / 72.0));
    Memo->hide();
    // The geometry and font are taken before this, and the box is emptied even when it held
    // nothing.
    Memo->clear();
    if (text.isEmpty())
        return false;
    QPainter painter;
    BeginDrawing(painter);
    painter.setFont(font);
    painter.setPen(Memo->palette().color(QPalette::Text));
    // The box is in window coordinates, so it is shifted into the selection's coordinates used by
    // BeginDrawing.
    painter.drawText(box.translated(-m_left, -m_top), Qt::TextWordWrap, text);
    ImageScreen->update();
    return true;
}

void TFormScreenCapture::PlaceMemo()
{
    Memo->move(m_left + m_pressPoint.x(), m_top + m_pressPoint.y());
    // The box starts at most 50 x 20 and never reaches past the selection's right or bottom edge.
    Memo->resize(std::min(50, m_left + m_width - Memo->x()), std::min(20, m_top + m_height - Memo->y()));
    // Clearing here triggers FitMemo while the box is still hidden, so it keeps the starting size.
    Memo->clear();
    Memo->show();
    Memo->raise();
    Memo->setFocus();
}

void TFormScreenCapture::FitMemo()
{
    if (Memo->isHidden())
        return;
    const QFontMetrics metrics(Memo->font());
    // One wide glyph's size is the slack added on each side of the text.
    const QSize unit = metrics.size(0, QStringLiteral("啊"));
    int widest = 0;
    int height = 0;
    // Splitting always gives at least one line, so an empty box is still one line high.
    for (const QString &line : Memo->toPlainText().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    // Both sizes are capped at the selection's right and bottom edges.
    Memo->resize(std::min(widest + 2 * unit.width(), m_left + m_width - Memo->x()),
                 std::min(height + 2 * unit.height(), m_top + m_height - Memo->y()));
}

void TFormScreenCapture::ToolButtonUndoClick()
{
    if (!m_undo.IsEmpty()) {
        QPainter painter(&m_picture);
        // Source mode replaces the pixels outright rather than blending the snapshot over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(m_left, m_top, m_undo.Undo());
    }
    // Undo always throws away text still being typed.
    Memo->clear();
    Memo->hide();
    ImageScreen->update();
}

void TFormScreenCapture::CopyToClipboard()
{
    if (!SelectionDone)
        return;
    // Text still being typed belongs to the picture the user sees.
    CommitText();
    ShapeRect->hide();
    for (TShape *handle : qAsConst(m_handles))
        handle->hide();
    LabelSize->hide();
    PanelToolBarMain->hide();

    const QImage area = m_picture.copy(m_left, m_top, m_width, m_height);
    if (!area.isNull() && QGuiApplication::clipboard()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG at quality 70 is offered as image/jpeg, and the raw image as well through
        // setImageData.
        area.save(&buffer, "JPEG", 70);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/jpeg"), jpeg);
        // Most programs here paste images only from the lossless formats Qt offers for this.
        data->setImageData(area);
        // The clipboard takes ownership of the mime data.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // The window closes even when there was nothing to copy.
    accept();
}

void TFormScreenCapture::keyPressEvent(QKeyEvent *event)
{
    const int steps[][3] = {
        {Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}};
    for (const auto &step : steps) {
        if (event->key() != step[0])
            continue;
        // Arrow keys nudge the selection by one pixel only when it is fixed and nothing is drawn
        // yet; they are swallowed in every case.
        if (SelectionDone && !Editing)
            MoveSelection(m_left + step[1], m_top + step[2]);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormScreenCapture::keyReleaseEvent(QKeyEvent *event)
{
    // Undo is bound to the key release, not the press.
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        ToolButtonUndoClick();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void OpenFormScreenCapture(QWidget *owner)
{
    // The screen is grabbed before the window exists, so the window is not in the picture.
    const QImage screen = TFormScreenCapture::GrabScreen();
    if (screen.isNull())
        return;
    QPointer<TFormScreenCapture> form = new TFormScreenCapture(screen, owner);
    // Placing the window at the virtual desktop's top-left lets it cover every screen; only a
    // single screen is made full screen.
    form->move(QGuiApplication::primaryScreen()->virtualGeometry().topLeft());
    if (QGuiApplication::screens().size() == 1)
        form->setWindowState(Qt::WindowFullScreen);
    form->exec();
    // The QPointer is null if the window was destroyed during exec, and deleting null does
    // nothing.
    delete form;
}
