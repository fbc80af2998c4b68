/*
 * Browses stored history one window of WindowDays days at a time. Each load runs once on a
 * self-deleting TCommonThread: it queries THistory, skips over empty windows when paging, formats
 * the rows and reads their icon images, then posts a TLoadedWindow to the dialog. event() takes
 * that payload, shows the rows and records the window bounds that the next and prior buttons shift
 * from. SetLoading shows the spinner and disables paging from the start of a load until its
 * payload arrives, and the destructor waits for a worker that is still running.
 */
#include "browser/favorites_history/form_manage_history.h"

#include "browser/favorites_history/favicon.h"
#include "common/common_thread.h"
#include "common/message_box.h"
#include "common/messages.h"
#include "common/qrn_function.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// One row as the list shows it. Made on the worker: a local time and an icon file cost a call
// into the file system each, too many for the interface thread on a page of thousands.
struct TShownRow {
    QString time;
    QString title;
    QString shownAddress; // decoded; the stored, encoded address is what opens
    QString url;
    QString id;
    QString iconFile; // empty when the page has no readable icon
};

// What a load hands back to the window with message 2025.
struct TLoadedWindow {
    // The window actually queried, which lies earlier or later than the requested one when empty
    // windows were skipped.
    QDateTime start;
    QDateTime end;
    QList<TShownRow> rows;
    QHash<QString, QImage> icons; // icon file -> image, for the rows' icon files
    bool keepEmpty = false;       // the window is kept even without rows
};

namespace
{

enum TColumn { ColumnTime, ColumnTitle, ColumnAddress, ColumnId };

constexpr int WindowDays = 2;
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm");

// Every page of a site shares the site's icon file.
void PrepareRows(const QList<THistoryInfo> &rows, TLoadedWindow &loaded)
{
    loaded.rows.reserve(rows.size());
    // Icon files that failed to load, so each distinct file is checked and read at most once per
    // load, like the ones already in loaded.icons.
    QSet<QString> missing;
    for (const THistoryInfo &info : rows) {
        QString file = FaviconFile(info.site_url);
        if (!file.isEmpty() && !loaded.icons.contains(file) && !missing.contains(file)) {
            const auto image = QFileInfo::exists(file) ? LoadThumbnail(file, QString(), 16, false) : std::nullopt;
            if (image)
                loaded.icons.insert(file, *image);
            else
                missing.insert(file);
        }
        // A row whose icon could not be read gets an empty icon file, which IconOf answers with
        // the page icon.
        if (missing.contains(file))
            file.clear();
        // The row keeps both the displayed address and the stored site_url, which is what a double
        // click opens.
        loaded.rows.append({UnixToDateTimeLocal(info.create_time).toString(TimeFormat), info.site_name,
                            DisplayAddress(info.site_url), info.site_url, info.id, file});
    }
}

// A small spinning arc, turning while it is shown.
class TLoadingIndicator : public QWidget
{
public:
    explicit TLoadingIndicator(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        // At 80 ms a tick and 30 degrees a step, the arc makes one full turn in 12 ticks, 960 ms.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Qt arc angles are in sixteenths of a degree; the 270-degree span leaves a 90-degree gap,
        // and the start moving by -m_angle turns it clockwise. The 2-pixel inset keeps the 2-pixel
        // pen inside the 16 by 16 widget.
        painter.drawArc(rect().adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

TFormManageHistory::TFormManageHistory(QObject *mainWindow, THistory &history, QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_history(history)
{
    setWindowTitle(QStringLiteral("浏览历史管理"));
    resize(984, 662);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *toolBar = new QToolBar(this);
    bsSkinSpeedButtonDelete = toolBar->addAction(QStringLiteral("删除"));
    toolBar->addSeparator();
    bsSkinSpeedButtonDeleteAll = toolBar->addAction(QStringLiteral("全部删除"));
    toolBar->addSeparator();
    bsSkinSpeedButtonLast = toolBar->addAction(QStringLiteral("最后"));
    bsSkinSpeedButtonNext = toolBar->addAction(QStringLiteral("向后"));
    bsSkinSpeedButtonPrior = toolBar->addAction(QStringLiteral("向前"));
    bsSkinSpeedButtonDelete->setObjectName(QStringLiteral("bsSkinSpeedButtonDelete"));
    bsSkinSpeedButtonDeleteAll->setObjectName(QStringLiteral("bsSkinSpeedButtonDeleteAll"));
    bsSkinSpeedButtonLast->setObjectName(QStringLiteral("bsSkinSpeedButtonLast"));
    bsSkinSpeedButtonNext->setObjectName(QStringLiteral("bsSkinSpeedButtonNext"));
    bsSkinSpeedButtonPrior->setObjectName(QStringLiteral("bsSkinSpeedButtonPrior"));

    bsSkinListView1 = new QTreeWidget(this);
    bsSkinListView1->setObjectName(QStringLiteral("bsSkinListView1"));
    bsSkinListView1->setRootIsDecorated(false);
    bsSkinListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    bsSkinListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bsSkinListView1->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("标题"), QStringLiteral("网址"), QStringLiteral("id")});
    // Wide enough for the whole date and time of day beside the icon.
    const int timeWidth =
        bsSkinListView1->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) +
        bsSkinListView1->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, bsSkinListView1) + 24;
    bsSkinListView1->setColumnWidth(ColumnTime, std::max(120, timeWidth));
    bsSkinListView1->setColumnWidth(ColumnTitle, 540);
    bsSkinListView1->setColumnWidth(ColumnAddress, 340);
    bsSkinListView1->setColumnHidden(ColumnId, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(bsSkinListView1);

    // The spinner is a child of the dialog but outside the layout, so it floats over the list;
    // resizeEvent places it.
    PanelLoading = new TLoadingIndicator(this);
    PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
    PanelLoading->hide();

    connect(bsSkinSpeedButtonDelete, &QAction::triggered, this,
            &TFormManageHistory::bsSkinSpeedButtonDeleteClick);
    connect(bsSkinSpeedButtonDeleteAll, &QAction::triggered, this,
            &TFormManageHistory::bsSkinSpeedButtonDeleteAllClick);
    connect(bsSkinSpeedButtonLast, &QAction::triggered, this,
            &TFormManageHistory::bsSkinSpeedButtonLastClick);
    connect(bsSkinSpeedButtonNext, &QAction::triggered, this,
            &TFormManageHistory::bsSkinSpeedButtonNextClick);
    connect(bsSkinSpeedButtonPrior, &QAction::triggered, this,
            &TFormManageHistory::bsSkinSpeedButtonPriorClick);
    connect(bsSkinListView1, &QTreeWidget::itemDoubleClicked, this,
            &TFormManageHistory::bsSkinListView1DblClick);

    // The first load shows the latest window with TStep::None, so that window is kept even when
    // empty and paging has a starting point.
    bsSkinSpeedButtonLastClick();
}

TFormManageHistory::~TFormManageHistory()
{
    // The worker posts to this window: it must be done before the window goes.
    if (m_loader)
        m_loader->wait();
}

bool TFormManageHistory::event(QEvent *event)
{
    if (event->type() != QEvent::Type(WM_HISTORY_RELOAD))
        return QDialog::event(event);
    if (auto *loaded = dynamic_cast<TMessageEvent<TLoadedWindow> *>(event)) {
        const TLoadedWindow &window = *loaded->payload();
        // An empty window leaves the list and the paging position as they were; only "最后"
        // keeps its window, so that the paging buttons can go on from there.
        if (!window.rows.isEmpty())
            ShowRows(window);
        if (!window.rows.isEmpty() || window.keepEmpty) {
            m_start = window.start;
            m_end = window.end;
        }
        SetLoading(false);
    }
    return true;
}

void TFormManageHistory::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PanelLoading->move((width() - PanelLoading->width()) / 2, 168);
}

void TFormManageHistory::bsSkinSpeedButtonDeleteClick()
{
    // value(0) yields null when nothing is selected, and only the first selected row is deleted.
    QTreeWidgetItem *item = bsSkinListView1->selectedItems().value(0);
    if (!item)
        return;
    if (m_history.DeleteHistory(item->text(ColumnId)))
        delete item; // the list owns its items; deleting one removes it
    else
        ShowMessageBox(QStringLiteral("删除失败！"), MB_OK | MB_ICONWARNING);
}

void TFormManageHistory::bsSkinSpeedButtonDeleteAllClick()
{
    if (ShowMessageBox(QStringLiteral("确定要全部删除吗？"), MB_YESNO) != IDYES)
        return;
    // Everything stored is cleared, not just the shown window; the window bounds stay, so paging
    // still works from them.
    m_history.ClearHistory();
    bsSkinListView1->clear();
}

void TFormManageHistory::bsSkinSpeedButtonLastClick()
{
    const QDateTime now = m_history.Now();
    // Requests [now - WindowDays days, now] by THistory's own clock.
    LoadWindow(now.addDays(-WindowDays), now, TStep::None);
}

void TFormManageHistory::bsSkinSpeedButtonNextClick()
{
    // m_start is invalid until a load has kept its window, so before that the button does nothing.
    // Both bounds move by WindowDays, and TStep::Later lets an empty window jump ahead to the next
    // visit.
    if (m_start.isValid())
        LoadWindow(m_start.addDays(WindowDays), m_end.addDays(WindowDays), TStep::Later);
}

void TFormManageHistory::bsSkinSpeedButtonPriorClick()
{
    if (m_start.isValid())
        LoadWindow(m_start.addDays(-WindowDays), m_end.addDays(-WindowDays), TStep::Earlier);
}

void TFormManageHistory::bsSkinListView1DblClick(QTreeWidgetItem *item)
{
    // The stored address travels in the message as an owned QString; nothing is posted when no
    // main window was given.
    if (item && m_mainWindow)
        PostMessage(m_mainWindow, WM_OPEN_URL,
                    std::make_unique<QString>(item->data(ColumnAddress, Qt::UserRole).toString()), 0);
}

void TFormManageHistory::LoadWindow(const QDateTime &start, const QDateTime &end, TStep step)
{
    SetLoading(true);
    // Owned by itself: it deletes itself once its single run has ended.
    auto *loader = new TCommonThread;
    loader->RunCount = 1;
    loader->Interval = 0;
    loader->Synchronized = false;
    // The worker captures the history by reference and the dialog by pointer, but copies start,
    // end and step, since the referenced arguments end with this call.
    THistory &history = m_history;
    QObject *window = this;
    loader->SetMethod([&history, window, start, end, step] {
        auto loaded = std::make_unique<TLoadedWindow>();
        loaded->start = start;
        loaded->end = end;
        // Only a load with TStep::None keeps its window when empty; paging results without rows
        // leave the shown window in place.
        loaded->keepEmpty = step == TStep::None;
        QList<THistoryInfo> rows =
            history.GetHistoryBetween(DateTimeToUnixLocal(start), DateTimeToUnixLocal(end));
        if (rows.isEmpty() && step != TStep::None) {
            // Skip the empty windows: move in whole windows until the nearest visit is inside.
            const bool earlier = step == TStep::Earlier;
            const qint64 visit = earlier ? history.LatestVisitBefore(DateTimeToUnixLocal(start))
                                         : history.EarliestVisitAfter(DateTimeToUnixLocal(end));
            // With a negative visit no jump is made, the requested window comes back empty, and
            // event() leaves the shown window unchanged.
            if (visit >= 0) {
                const int days = earlier ? -WindowDays : WindowDays;
                const qint64 gap =
                    earlier ? DateTimeToUnixLocal(start) - visit : visit - DateTimeToUnixLocal(end);
                // Example going earlier with the nearest visit 5 days before start: 432000 /
                // 172800 = 2 steps moves start back 4 days, still after the visit, so the loop
                // adds one; 6 days back gives [start - 6d, start - 4d], which holds it. The max
                // with 1 moves at least one window when the gap is shorter than a window.
                qint64 steps = std::max<qint64>(1, gap / (qint64(WindowDays) * 86400));
                const auto outside = [&] {
                    return earlier ? DateTimeToUnixLocal(start.addDays(steps * days)) > visit
                                   : DateTimeToUnixLocal(end.addDays(steps * days)) < visit;
                };
                while (outside())
                    ++steps;
                loaded->start = start.addDays(steps * days);
                loaded->end = end.addDays(steps * days);
                rows = history.GetHistoryBetween(DateTimeToUnixLocal(loaded->start),
                                                 DateTimeToUnixLocal(loaded->end));
            }
        }
        PrepareRows(rows, *loaded);
        PostMessage(window, WM_HISTORY_RELOAD, std::move(loaded));
    });
    m_loader = loader;
    loader->start();
}

void TFormManageHistory::SetLoading(bool loading)
{
    PanelLoading->setVisible(loading);
    PanelLoading->raise();
    // Paging stays disabled during a load, so no further window can be requested from these
    // buttons while one is in flight; delete and delete-all stay enabled.
    for (QAction *paging : {bsSkinSpeedButtonLast, bsSkinSpeedButtonNext, bsSkinSpeedButtonPrior})
        paging->setEnabled(!loading);
}

void TFormManageHistory::ShowRows(const TLoadedWindow &window)
{
    // clear() deletes the previous items; the icon cache in m_icons survives across loads.
    bsSkinListView1->clear();
    // Handed to the list in one insertion: row by row, it did its bookkeeping once per row.
    QList<QTreeWidgetItem *> items;
    items.reserve(window.rows.size());
    for (const TShownRow &row : window.rows) {
        auto *item = new QTreeWidgetItem;
        items.append(item);
        item->setText(ColumnTime, row.time);
        item->setText(ColumnTitle, row.title);
        item->setText(ColumnAddress, row.shownAddress);
        item->setData(ColumnAddress, Qt::UserRole, row.url);
        item->setText(ColumnId, row.id);
        item->setIcon(ColumnTime, IconOf(row.iconFile, window.icons));
    }
    bsSkinListView1->addTopLevelItems(items); // the list owns them
}

// Looks first in m_icons, then converts an image loaded with this window and caches it, so each
// file becomes a pixmap once per dialog. An empty file name never matches, because PrepareRows
// stores no image under an empty name, so it falls to the shared file icon.
QIcon TFormManageHistory::IconOf(const QString &file, const QHash<QString, QImage> &images)
{
    const auto known = m_icons.constFind(file);
    if (known != m_icons.constEnd())
        return *known;
    const auto image = images.constFind(file);
    if (image != images.constEnd()) {
        const QIcon icon(QPixmap::fromImage(*image));
        m_icons.insert(file, icon);
        return icon;
    }
    if (m_pageIcon.isNull())
        m_pageIcon = style()->standardIcon(QStyle::SP_FileIcon);
    return m_pageIcon;
}
