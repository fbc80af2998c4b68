/*
 * Docks Chromium's developer tools below a tab's page. OpenDevTools creates a TDevToolsSplitter
 * and the tools widget on the tab's sheet and records both on the tab. DockDevTools, run whenever
 * the tab lays out, cuts rows for the splitter and the tools from the bottom of the engine area,
 * using the splitter's Tag as the tools' height. Dragging the splitter changes Tag and calls
 * SplitterMoved so that the tab lays out again. CloseDevTools deletes both widgets.
 */
#include "browser/engines/dev_tools.h"

#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/tab_sheet.h"

#include <QMouseEvent>

namespace
{
// The page and the tools each keep at least this much.
constexpr int kMinHeight = 30;
} // namespace

TDevToolsSplitter::TDevToolsSplitter(QWidget *sheet) : QWidget(sheet)
{
    setObjectName(QStringLiteral("DevToolsSplitter"));
    setCursor(Qt::SizeVerCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: #c8c8c8;"));
}

void TDevToolsSplitter::mousePressEvent(QMouseEvent *event)
{
    // The press position and the height at the press are kept so that each move computes the
    // height from the start of the drag, not from the previous move.
    m_pressY = event->globalPos().y();
    m_pressTag = Tag;
}

void TDevToolsSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int room = parentWidget()->height() - TTabSheet::SpacerHeight - Thickness;
    // Dragging up makes y smaller and the tools taller. Example: with Tag 240 at the press and the
    // mouse 50 pixels higher, Tag becomes 290, bounded so the page and the tools each keep 30
    // pixels; when the room is under 60, the upper bound stays at 30.
    Tag = qBound(kMinHeight, m_pressTag - (event->globalPos().y() - m_pressY),
                 qMax(kMinHeight, room - kMinHeight));
    if (SplitterMoved)
        SplitterMoved();
}

bool OpenDevTools(TBrowserTab &tab, std::function<void()> splitterMoved)
{
    if (tab.Kernel != KernelChromium || tab.DevToolsOpen || !tab.Browser || !tab.Sheet)
        return false;
    // CloseDevTools decides on this flag alone, so it is set together with the widgets it stands
    // for.
    tab.DevToolsOpen = true;
    auto *splitter = new TDevToolsSplitter(tab.Sheet);
    splitter->SplitterMoved = std::move(splitterMoved);
    QWidget *tools = tab.Browser->OpenDevTools(tab.Sheet);
    tools->setObjectName(QStringLiteral("DevTools"));
    tab.DevToolsSplitter = splitter;
    tab.DevTools = tools;
    splitter->show();
    splitter->raise();
    tools->show();
    return true;
}

void CloseDevTools(TBrowserTab &tab)
{
    if (!tab.DevToolsOpen)
        return;
    tab.DevToolsOpen = false;
    if (tab.Browser)
        tab.Browser->CloseDevTools();
    delete tab.DevTools.data();
    delete tab.DevToolsSplitter.data();
}

QRect DockDevTools(TBrowserTab &tab, const QRect &area)
{
    auto *splitter = qobject_cast<TDevToolsSplitter *>(tab.DevToolsSplitter.data());
    if (!tab.DevToolsOpen || !splitter || !tab.DevTools)
        return area;
    // The tools get at most the area's height minus the splitter. Example: an area 200 pixels high
    // with Tag 240 gives tools 196 pixels high and leaves the engine 0.
    const int tools = qMin(splitter->Tag, qMax(0, area.height() - TDevToolsSplitter::Thickness));
    QRect engine = area;
    engine.setHeight(area.height() - tools - TDevToolsSplitter::Thickness);
    // The splitter goes on the row just below the engine's last row, and the tools go just below
    // the splitter.
    splitter->setGeometry(area.left(), engine.bottom() + 1, area.width(), TDevToolsSplitter::Thickness);
    tab.DevTools->setGeometry(area.left(), splitter->geometry().bottom() + 1, area.width(), tools);
    return engine;
}
