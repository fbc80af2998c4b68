/*
 * Paints a custom tab strip above a QStackedWidget of TTabSheet pages, keeping m_pages in strip
 * order and m_active matched to the stack's current widget. The first and last pages have no tab:
 * painting, hit testing and close checks all cover indexes 1 to size − 2 only. Painting stores
 * each tab's TabRect and CloseRect in the sheet's Strip, and the mouse handlers read those rects
 * later, so hit tests follow the last paint. A press selects a tab and emits Changed. A second
 * quick press, a release on the close button, or a middle click emits CloseRequested. Dragging a
 * tab starts a QDrag, and dropping it reorders the pages.
 */
#include "browser/shell/page_control.h"

#include "browser/engines/tab_sheet.h"
#include "browser/shell/icons.h"
#include "common/qrn_function.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolTip>

namespace
{
// The close button is 12 px square. The 16 px close pixmap is drawn 2 px up and to the left, which
// centres it on this square.
constexpr int kCloseSize = 12;
// The drag payload is the active page index written as text; dropEvent does not read it.
const char kTabMime[] = "application/x-lumetta-tab";

// Icons are chosen in this order: still loading, options page, an existing icon file read through
// QIcon, that file through LoadThumbnail, and finally the default page icon.
QPixmap tabIcon(const TTabLook &look)
{
    if (!look.Loaded)
        return IconPixmap(TIcon::PageLoading);
    if (look.IsOptions)
        return IconPixmap(TIcon::Options);
    if (!look.IconFile.isEmpty() && QFileInfo::exists(look.IconFile)) {
        const QPixmap icon = QIcon(look.IconFile).pixmap(16, 16);
        if (!icon.isNull())
            return icon;
        if (const auto thumbnail = LoadThumbnail(look.IconFile, QString(), 16, false))
            return QPixmap::fromImage(*thumbnail);
    }
    return IconPixmap(TIcon::PageDefault);
}
} // namespace

TPageControl::TPageControl(QWidget *parent, QStackedWidget *stack) : QWidget(parent), m_stack(stack)
{
    setObjectName(QStringLiteral("PageControl1"));
    setMouseTracking(true);
    setAcceptDrops(true);
    m_stack->installEventFilter(this);
}

// The stack sizes only its current page; an engine made on another page (the spare one a new
// tab takes) must get the size that page will be shown at.
bool TPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stack && event->type() == QEvent::Resize) {
        // Every page, hidden ones included, is given the stack's contents rect.
        for (TTabSheet *page : qAsConst(m_pages))
            page->setGeometry(m_stack->contentsRect());
    }
    return QWidget::eventFilter(watched, event);
}

TTabSheet *TPageControl::Page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

void TPageControl::SetActivePageIndex(int index)
{
    TTabSheet *page = Page(index);
    if (!page)
        return;
    // Out-of-range indexes are ignored. This function never emits Changed, so callers emit it
    // themselves.
    m_active = index;
    m_stack->setCurrentWidget(page);
    update();
}

TTabSheet *TPageControl::AddPage()
{
    auto *page = new TTabSheet(m_stack);
    m_stack->addWidget(page);
    // Sized now, so engines created on it before it is first shown get the right area.
    page->setGeometry(m_stack->rect());
    m_pages.append(page);
    Reindex();
    // The first page added becomes the active page.
    if (m_active < 0)
        SetActivePageIndex(m_pages.size() - 1);
    update();
    return page;
}

void TPageControl::RemovePage(int index)
{
    TTabSheet *page = Page(index);
    if (!page)
        return;
    m_pages.removeAt(index);
    m_stack->removeWidget(page);
    delete page;
    // After removal, the first visible page at or after the removed index, wrapping around,
    // becomes active. For example, removing index 2 of 5 tries 2, 3, 0 and 1. If no page is
    // visible, m_active stays −1.
    m_active = -1;
    for (int step = 0; step < m_pages.size(); ++step) {
        const int candidate = (index + step) % m_pages.size();
        if (m_pages.at(candidate)->TabVisible) {
            SetActivePageIndex(candidate);
            break;
        }
    }
    Reindex();
    update();
}

void TPageControl::MovePage(int from, int to)
{
    if (!Page(from) || !Page(to) || from == to)
        return;
    // The active page is remembered by pointer, so m_active follows it to its new index.
    TTabSheet *active = ActivePage();
    m_pages.move(from, to);
    m_active = m_pages.indexOf(active);
    Reindex();
    update();
}

void TPageControl::Reindex()
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->Strip.PageIndex = i;
}

void TPageControl::SetTabWidth(int width)
{
    if (width == m_tabWidth)
        return;
    m_tabWidth = width;
    update();
}

int TPageControl::TabAt(const QPoint &pos) const
{
    if (pos.y() < 0 || pos.y() > TabHeight || pos.x() < TabsOffset || m_tabWidth <= 0)
        return -1;
    // The +1 is there because page 0 has no tab. For example, with width 150, a pointer 320 px
    // past TabsOffset gives 320/150 + 1 = 3. Indexes outside 1 to size − 2 return −1, and
    // visibility is not checked.
    const int position = (pos.x() - TabsOffset) / m_tabWidth + 1;
    return position >= 1 && position <= m_pages.size() - 2 ? position : -1;
}

QString TPageControl::FittedCaption(const QString &caption) const
{
    const QFontMetrics metrics(font());
    // The room is the space between the text start (left + 25) and the close button (right − 19);
    // a 150-wide tab leaves 106 px.
    const int room = qMax(0, m_tabWidth - 19 - 25);
    const QString title = caption.trimmed();
    const QString elided = metrics.elidedText(title, Qt::ElideRight, room);
    if (!elided.isEmpty() && elided != QString(QChar(0x2026)))
        return elided;
    // An ellipsis alone says nothing: a narrow tab shows the characters that fit, or none (its
    // icon alone). The room is then below two characters, so few are measured.
    int length = 0;
    while (length < title.size()) {
        // A surrogate pair is measured and kept as one unit, so it is never split.
        const int next = length + (title.at(length).isHighSurrogate() ? 2 : 1);
        if (metrics.horizontalAdvance(title.left(next)) > room)
            break;
        length = next;
    }
    return title.left(length);
}

bool TPageControl::OverCloseButton(const QPoint &pos) const
{
    for (int i = 1; i < m_pages.size() - 1; ++i) {
        if (m_pages.at(i)->Strip.CloseRect.contains(pos))
            return true;
    }
    return false;
}

void TPageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hidden pages are skipped, so their stored rects keep the values from their last paint.
    for (int i = 1; i < m_pages.size() - 1; ++i) {
        if (m_pages.at(i)->TabVisible)
            PaintTab(painter, i);
    }
}

void TPageControl::PaintTab(QPainter &painter, int index)
{
    TTabSheet *page = m_pages.at(index);
    // An empty caption is replaced by the default caption and written back into the page.
    if (page->Caption.isEmpty())
        page->Caption = QStringLiteral("新页面");
    const int left = TabLeft(index);
    const QRect tab(left, 1, m_tabWidth, TabHeight);
    page->Strip.TabRect = tab;

    QPainterPath shape;
    // The shape is moved 2 px down at the top and extended 4 px past the tab's bottom, so its
    // lower rounded corners fall below the tab height.
    shape.addRoundedRect(QRectF(tab).adjusted(1, 2, -1, 4), 5, 5);
    painter.setPen(QColor(0, 0, 0, 40));
    painter.setBrush(index == m_active ? QColor(Qt::white) : QColor(255, 255, 255, 110));
    painter.drawPath(shape);

    // LookOf is optional; without it every tab uses a default TTabLook.
    const TTabLook look = LookOf ? LookOf(page) : TTabLook();
    painter.drawPixmap(left + 5, 7, tabIcon(look));

    const QFontMetrics metrics(font());
    const int textTop = (TabHeight - metrics.height()) / 2 + 2;
    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawText(QPoint(left + 25, textTop + metrics.ascent()), FittedCaption(page->Caption));

    // The close rect sits 19 px from the tab's right edge, level with the text, and is stored for
    // the mouse handlers to use.
    const QRect close(left + m_tabWidth - 19, textTop + 2, kCloseSize, kCloseSize);
    page->Strip.CloseRect = close;
    const bool hover = close.contains(m_pointer);
    painter.drawPixmap(close.topLeft() - QPoint(2, 2),
                       IconPixmap(hover ? TIcon::TabCloseHover : TIcon::TabClose));
}

void TPageControl::Press(QMouseEvent *event)
{
    // A left press within DoubleClickMs of the previous press closes the active tab, whatever tab
    // is under the pointer. It returns before the timer restarts or any tab is selected.
    const bool quick = m_lastPress.isValid() && m_lastPress.elapsed() < DoubleClickMs;
    if (event->button() == Qt::LeftButton && quick) {
        emit CloseRequested(m_active);
        return;
    }
    m_lastPress.start();
    m_pressPos = event->pos();
    const int index = TabAt(event->pos());
    // Only a left press on a tab other than the active one changes the selection, and Changed is
    // emitted only in that case.
    if (event->button() == Qt::LeftButton && index > 0 && index != m_active) {
        SetActivePageIndex(index);
        emit Changed();
    }
}

void TPageControl::mousePressEvent(QMouseEvent *event)
{
    Press(event);
}

// A quick second press arrives as a double click; it counts as a press.
void TPageControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    Press(event);
}

void TPageControl::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->pos();
    for (int i = 1; i < m_pages.size() - 1; ++i) {
        TTabStripRecord &strip = m_pages.at(i)->Strip;
        const bool outside = !strip.CloseRect.contains(m_pointer);
        // A repaint is requested only when the pointer crosses some tab's close-button boundary.
        if (outside != strip.OutsideClose) {
            strip.OutsideClose = outside;
            update();
        }
    }
    const int index = TabAt(m_pointer);
    // A page wrote the caption: the tip shows it as plain text.
    setToolTip(index > 0 ? Qt::convertFromPlainText(m_pages.at(index)->Caption, Qt::WhiteSpaceNoWrap)
                         : QString());

    // A drag starts only while the left button is held, the pointer is off every close button, the
    // press began on a tab, and the pointer has moved at least the drag distance. By that point
    // the pressed tab is already active, which is why m_active is sent.
    if ((event->buttons() & Qt::LeftButton) && !OverCloseButton(m_pointer) && TabAt(m_pressPos) > 0 &&
        (m_pointer - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(kTabMime), QByteArray::number(m_active));
        drag->setMimeData(mime);
        // The press position is reset before the blocking exec, so that one press cannot start a
        // second drag.
        m_pressPos = QPoint(-1, -1);
        drag->exec(Qt::MoveAction);
    }
}

void TPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        TTabSheet *active = ActivePage();
        // A left release closes the active tab only when it falls on that tab's own close rect,
        // and never for index 0.
        if (active && active->Strip.CloseRect.contains(event->pos()) && m_active > 0)
            emit CloseRequested(m_active);
    } else if (event->button() == Qt::MiddleButton) {
        const int index = TabAt(event->pos());
        if (index > 0)
            emit CloseRequested(index);
    }
}

void TPageControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Moving the pointer off the widget clears the close-button highlight on the next paint.
    m_pointer = QPoint(-1, -1);
    update();
}

// Any drag over the strip is accepted; a drop moves the current page to the tab under it.
void TPageControl::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void TPageControl::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void TPageControl::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    const int target = TabAt(event->pos());
    // The drop moves the active page to the tab under the pointer. For example, with active 2 and
    // target 4, pages 3 and 4 shift left and m_active becomes 4.
    if (target > 0 && m_active > 0 && target != m_active) {
        MovePage(m_active, target);
        emit Changed();
    }
}
