/*
 * Shows every task in a one-column QTableWidget whose cells TRowDelegate paints through
 * StringGrid1DrawCell. Row i of the grid, m_tasks[i] and entry i of the four area vectors describe
 * the same task, and m_rows maps each DownloadKey to that index. Painting records the clickable
 * rectangles that eventFilter and MouseReleased test against, so a row can only be clicked after
 * it has been drawn. Only one window exists at a time: Open reuses CurrentWindow. The first show
 * reads the tasks and installs the queue's callbacks, which then keep m_tasks and the row images
 * current.
 */
#include "browser/downloads/form_download.h"

#include "browser/downloads/download_queue.h"
#include "browser/downloads/form_download_delete_confirm.h"
#include "browser/store/config.h"
#include "common/message_box.h"
#include "common/qrn_function.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>

namespace
{

constexpr int RowHeight = 44;
constexpr int ButtonSize = 20;
const QColor ProgressPen(0x30, 0xc7, 0x6c);

// QPointer becomes null when the window is deleted on close, so the next Open builds a new one.
QPointer<TFormDownload> CurrentWindow;

QString DisplayName(const QString &path)
{
    // For example, "/tmp/a.zip" gives "a.zip"; a path without a slash is returned whole.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString &path)
{
    // For example, "/tmp/a.zip" gives "/tmp/", keeping the slash; a path without a slash gives an
    // empty string.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtensionOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is kept. For example, "a.tar.gz" gives ".gz", and a name without a dot gives an
    // empty string.
    return dot < 0 ? QString() : name.mid(dot);
}

// One measurement, however long the text: a page may name a file with 100,000 characters.
QString FitToWidth(const QString &text, int width, const QFontMetrics &metrics)
{
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// What a row that is not finished says at its right: the speed while downloading.
QString StatusText(const TDownloadInfo &info)
{
    // States other than Downloading and Failed, such as Stopped, show the stored size with a zero
    // speed.
    switch (info.finished) {
    case TDownloadInfo::Downloading: return info.SpeedText();
    case TDownloadInfo::Failed:
        // A failed record carries its text in the speed text. That text is appended after a colon
        // when present; otherwise only the failure text appears.
        return info.SpeedText().isEmpty() ? QStringLiteral("下载失败")
                                          : QStringLiteral("下载失败：") + info.SpeedText();
    default: return FormatSize(info.total_size) + QStringLiteral(" - 0K/S");
    }
}

// Text whose top edge is at y.
void TextOut(QPainter &painter, int x, int y, const QString &text)
{
    // drawText(x, y, ...) places the baseline at y, so adding the ascent puts the text's top at y.
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

// A picture followed by its caption, centred in the height of the area.
void DrawLink(QPainter &painter, const QRect &area, const QPixmap &image, const QString &caption)
{
    // For example, a 16-pixel image in a 20-pixel-high area is drawn 2 pixels below the area's
    // top.
    painter.drawPixmap(area.left(), area.top() + (area.height() - image.height()) / 2, image);
    painter.drawText(QRect(area.left() + image.width() + 2, area.top(), area.width(), area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
}

class TRowDelegate : public QStyledItemDelegate
{
public:
    TRowDelegate(TFormDownload &form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // StringGrid1DrawCell changes the pen, brush and font, and restoring keeps those changes
        // out of the next cell's painting.
        painter->save();
        m_form.StringGrid1DrawCell(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
        painter->restore();
    }

private:
    TFormDownload &m_form;
};

} // namespace

TFormDownload::TFormDownload(TDownloadQueue &queue, TSafetyLookup safety, TConfig &config, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_queue(queue),
      m_safety(std::move(safety)), m_config(config)
{
    // This is set at once, so Current and Open see this window even before its first show.
    CurrentWindow = this;
    setWindowTitle(QStringLiteral("下载"));
    setFixedSize(644, 612);

    // The single placeholder row is what an empty list shows. AddRow fills it with the first task,
    // and RemoveRow blanks it instead of removing the last row.
    StringGrid1 = new QTableWidget(1, 1, this);
    StringGrid1->setGeometry(rect());
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 621);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(RowHeight);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setShowGrid(false);
    StringGrid1->setItem(0, 0, new QTableWidgetItem);
    // The delegate paints every row, so the items only hold the display name that the painter
    // reads back.
    StringGrid1->setItemDelegate(new TRowDelegate(*this, StringGrid1));
    StringGrid1->viewport()->setMouseTracking(true);
    // Mouse moves and releases arrive at the viewport, not at the table, so the filter is
    // installed there.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    NStartDownload = PopupMenu1->addAction(QStringLiteral("开始下载"));
    NDeleteDownload = PopupMenu1->addAction(QStringLiteral("删除任务"));
    PopupMenu1->addSeparator();
    NReDownload = PopupMenu1->addAction(QStringLiteral("重新下载"));
    NCopyDownloadUrl = PopupMenu1->addAction(QStringLiteral("复制下载地址"));
    PopupMenu1->addSeparator();
    NOpenFile = PopupMenu1->addAction(QStringLiteral("打开文件"));
    NOpenDirectory = PopupMenu1->addAction(QStringLiteral("打开所在目录"));

    // The actions' texts and enabled states are refreshed for the current row before the menu is
    // shown.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        PopupMenu1Popup();
        PopupMenu1->exec(StringGrid1->viewport()->mapToGlobal(point));
    });
    // The current row may be -1 or the placeholder. Each command checks HasRecord itself.
    const auto onCurrentRow = [this](void (TFormDownload::*command)(int)) {
        return [this, command] { (this->*command)(StringGrid1->currentRow()); };
    };
    connect(NStartDownload, &QAction::triggered, this, onCurrentRow(&TFormDownload::StartPauseRow));
    connect(NDeleteDownload, &QAction::triggered, this, onCurrentRow(&TFormDownload::DeleteRow));
    connect(NReDownload, &QAction::triggered, this, onCurrentRow(&TFormDownload::ReDownloadRow));
    connect(NOpenFile, &QAction::triggered, this, onCurrentRow(&TFormDownload::OpenFileRow));
    connect(NOpenDirectory, &QAction::triggered, this, onCurrentRow(&TFormDownload::OpenFolderRow));
    connect(NCopyDownloadUrl, &QAction::triggered, this, [this] {
        const int row = StringGrid1->currentRow();
        if (HasRecord(row))
            QApplication::clipboard()->setText(m_tasks[size_t(row)].Url());
    });
}

// The queue's callbacks hold a guarded pointer, so the window and the queue may go in either order.
TFormDownload::~TFormDownload() = default;

TFormDownload *TFormDownload::Current()
{
    return CurrentWindow;
}

TFormDownload *TFormDownload::Open(TDownloadQueue &queue, TSafetyLookup safety, TConfig &config,
                                   QWidget *parent)
{
    // An existing window keeps its own queue, lookup and config; the arguments are only used for a
    // new window.
    TFormDownload *window = CurrentWindow;
    if (!window) {
        window = new TFormDownload(queue, std::move(safety), config, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void TFormDownload::showEvent(QShowEvent *event)
{
    // Only the first show centres the window and reads the store. Later shows rely on the
    // callbacks having kept the list current.
    if (!m_loaded) {
        m_loaded = true;
        if (QScreen *screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        LoadTasks();
    }
    QWidget::showEvent(event);
}

void TFormDownload::LoadTasks()
{
    m_tasks = m_queue.GetTasks();
    const int count = int(m_tasks.size());
    // At least one row is kept, so with no tasks the blank placeholder stays and HasRecord(0) is
    // false.
    StringGrid1->setRowCount(std::max(1, count));
    for (int row = 0; row < count; ++row) {
        StringGrid1->setItem(row, 0, new QTableWidgetItem(DisplayName(m_tasks[size_t(row)].FileName())));
        m_rows.insert(DownloadKey(m_tasks[size_t(row)].Url()), row);
    }
    // fill with a size resizes each vector to count null rectangles. A null rectangle contains no
    // point, so nothing is clickable before painting.
    for (QVector<QRect> *areas : {&m_openFileAreas, &m_openFolderAreas, &m_startAreas, &m_deleteAreas})
        areas->fill(QRect(), count);

    const QPointer<TFormDownload> window(this);
    // These replace any callbacks of an earlier window. The guard makes a message arriving after
    // this window is deleted do nothing.
    m_queue.OnProgress = [window](const TDownloadInfo &info) {
        if (window)
            window->DownloadProgress(info);
    };
    m_queue.OnFinish = [window](const TDownloadInfo &info) {
        if (window)
            window->DownloadFinish(info);
    };
}

void TFormDownload::AddRow(const TDownloadInfo &info)
{
    if (!m_loaded)
        return; // the first show reads the task from the store
    // The first task of an empty list takes over the placeholder row instead of adding a second
    // one.
    const bool reuseEmptyRow = m_tasks.empty();
    m_tasks.push_back(info);
    const int row = int(m_tasks.size()) - 1;
    if (!reuseEmptyRow)
        StringGrid1->setRowCount(row + 1);
    StringGrid1->setItem(row, 0, new QTableWidgetItem(DisplayName(info.FileName())));
    m_rows.insert(DownloadKey(info.Url()), row);
    for (QVector<QRect> *areas : {&m_openFileAreas, &m_openFolderAreas, &m_startAreas, &m_deleteAreas})
        areas->append(QRect());
}

// Besides drawing, each call stores the row's clickable rectangles in viewport coordinates. Rows
// scrolled away keep their last rectangles, which is why HitRow also checks RowVisible.
void TFormDownload::StringGrid1DrawCell(QPainter &painter, int row, const QRect &rect, bool selected)
{
    painter.fillRect(rect, selected ? QColor(0xe5, 0xf0, 0xfb) : QColor(Qt::white));
    if (!HasRecord(row))
        return;
    const TDownloadInfo &info = m_tasks[size_t(row)];
    const QString name = StringGrid1->item(row, 0)->text();
    const int left = rect.left();
    const int top = rect.top();
    const int gridWidth = StringGrid1->width();
    const int buttonTop = top + (rect.height() - ButtonSize) / 2;
    painter.setFont(StringGrid1->font());
    const QFontMetrics metrics = painter.fontMetrics();
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor grey(0x80, 0x80, 0x80);

    // The icon comes from the extension of the displayed name.
    painter.drawPixmap(left + 2, top + 3, bsPngImageStorage.Image(FileTypeIconIndex(ExtensionOf(name))));
    painter.setPen(ink);
    if (info.finished == TDownloadInfo::Finished) {
        TextOut(painter, left + 40, top + 5, FitToWidth(name, 420, metrics));
        const QString size = FormatSize(info.total_size);
        const int sizeTop = top + metrics.height() + 9;
        painter.setPen(grey);
        TextOut(painter, left + 40, sizeTop, size);
        // Without a lookup the value is 2, and only 0 or 1 draw a shield.
        const int safety = m_safety ? m_safety(info.Url()) : 2;
        if (safety == 0 || safety == 1)
            painter.drawPixmap(
                left + 40 + metrics.horizontalAdvance(size) + 6, sizeTop,
                bsPngImageStorage.Image(safety == 0 ? TDownloadImages::Safe : TDownloadImages::UnSafe));
        m_openFileAreas[row] = QRect(left + 470, buttonTop, 40, ButtonSize);
        m_openFolderAreas[row] = QRect(left + 520, buttonTop, 60, ButtonSize);
        // A finished row has no start button, so its start area is cleared so that it cannot be
        // hit.
        m_startAreas[row] = QRect();
        painter.setPen(ink);
        DrawLink(painter, m_openFileAreas[row], bsPngImageStorage.Image(TDownloadImages::File),
                 QStringLiteral("打开"));
        DrawLink(painter, m_openFolderAreas[row], bsPngImageStorage.Image(TDownloadImages::Path),
                 QStringLiteral("文件夹"));
    } else {
        // The status ends where the bar ends; the name takes up to 380 pixels of what is left,
        // and a long status (a failure's reason) leaves the name at least 120.
        const int nameLeft = left + 40;
        // For example, the grid is 644 wide and left is 0, so nameLeft is 40 and right is 554. The
        // status may then take 554 - 40 - 128 = 386 pixels. A status 100 pixels wide starts at
        // 454, and the name gets min(380, 406) = 380.
        const int right = gridWidth - 90;
        const QString status = FitToWidth(StatusText(info), right - nameLeft - 120 - 8, metrics);
        const int statusLeft = right - metrics.horizontalAdvance(status);
        painter.setPen(ink);
        TextOut(painter, nameLeft, top + 5,
                FitToWidth(name, std::min(380, statusLeft - 8 - nameLeft), metrics));
        const int barLeft = nameLeft;
        // For example, with the same numbers the bar is 644 - 90 - 40 = 514 pixels wide.
        const int barWidth = gridWidth - 90 - barLeft;
        const int barTop = top + 5 + metrics.height() + 8;
        painter.fillRect(QRect(barLeft, barTop, barWidth, 3), QColor(0xc0, 0xc0, 0xc0));
        if (info.total_size > 0) {
            // Multiplying before dividing keeps the precision. For example, position 50 of 200
            // fills 514 * 50 / 200 = 128 pixels, and the min caps the bar when the position
            // exceeds the size.
            const qint64 filled = std::min<qint64>(barWidth, barWidth * info.position / info.total_size);
            if (filled > 0) {
                painter.setPen(ProgressPen);
                painter.setBrush(QColor(0x00, 0x80, 0x00));
                // A pen outline covers width + 1 pixels, so width - 1 makes the filled part
                // exactly filled pixels wide.
                painter.drawRect(barLeft, barTop, int(filled) - 1, 2);
            }
        }
        painter.setPen(info.finished == TDownloadInfo::Failed ? QColor(Qt::red) : grey);
        TextOut(painter, statusLeft, top + 5, status);
        m_startAreas[row] = QRect(gridWidth - 75, buttonTop, ButtonSize, ButtonSize);
        // Cleared so that hidden open links of a row that is no longer finished cannot be clicked.
        m_openFileAreas[row] = QRect();
        m_openFolderAreas[row] = QRect();
        painter.drawPixmap(m_startAreas[row].topLeft(),
                           bsPngImageStorage.Image(info.finished == TDownloadInfo::Downloading
                                                       ? TDownloadImages::Pause
                                                       : TDownloadImages::Continue));
    }
    // Every listed row, finished or not, gets a delete button.
    m_deleteAreas[row] = QRect(gridWidth - 50, buttonTop, ButtonSize, ButtonSize);
    painter.drawPixmap(m_deleteAreas[row].topLeft(), bsPngImageStorage.Image(TDownloadImages::Delete));
}

bool TFormDownload::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid1->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent *>(event)->pos();
            const bool overArea = HitRow(m_openFileAreas, point) >= 0 ||
                                  HitRow(m_openFolderAreas, point) >= 0 || HitRow(m_startAreas, point) >= 0 ||
                                  HitRow(m_deleteAreas, point) >= 0;
            // The hand cursor shows over any recorded area of a visible row.
            if (overArea)
                StringGrid1->viewport()->setCursor(Qt::PointingHandCursor);
            else
                StringGrid1->viewport()->unsetCursor();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A release that ran a command is consumed, so the table does not also handle it.
            if (MouseReleased(static_cast<QMouseEvent *>(event)->pos()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFormDownload::MouseReleased(const QPoint &point)
{
    const struct {
        const QVector<QRect> &areas;
        void (TFormDownload::*command)(int);
    } order[] = {
        {m_openFileAreas, &TFormDownload::OpenFileRow},
        {m_openFolderAreas, &TFormDownload::OpenFolderRow},
        {m_startAreas, &TFormDownload::StartPauseRow},
        {m_deleteAreas, &TFormDownload::DeleteRow},
    };
    // The first area containing the point decides. Each command runs on the row that area belongs
    // to, not on the current row.
    for (const auto &entry : order) {
        const int row = HitRow(entry.areas, point);
        if (row >= 0) {
            (this->*entry.command)(row);
            return true;
        }
    }
    return false;
}

bool TFormDownload::RowVisible(int row) const
{
    const QRect cell = StringGrid1->visualRect(StringGrid1->model()->index(row, 0));
    // A row outside the viewport, or one visualRect does not know, is not clickable.
    return cell.isValid() && cell.intersects(StringGrid1->viewport()->rect());
}

int TFormDownload::HitRow(const QVector<QRect> &areas, const QPoint &point) const
{
    // Rows are tested in order, and the first visible row whose area contains the point is
    // returned.
    for (int row = 0; row < areas.size(); ++row) {
        if (areas[row].contains(point) && RowVisible(row))
            return row;
    }
    return -1;
}

int TFormDownload::RowOf(const QString &url) const
{
    // -1 when the address is not listed.
    return m_rows.value(DownloadKey(url), -1);
}

void TFormDownload::PopupMenu1Popup()
{
    const int row = StringGrid1->currentRow();
    const bool valid = HasRecord(row);
    // Without a record, the row is treated as Stopped. valid then disables every action.
    const quint8 state = valid ? m_tasks[size_t(row)].finished : TDownloadInfo::Stopped;
    NStartDownload->setText(state == TDownloadInfo::Downloading ? QStringLiteral("暂停下载")
                                                                : QStringLiteral("开始下载"));
    NStartDownload->setEnabled(valid && state != TDownloadInfo::Finished);
    NDeleteDownload->setEnabled(valid);
    NReDownload->setEnabled(valid && state == TDownloadInfo::Finished);
    NCopyDownloadUrl->setEnabled(valid);
    NOpenFile->setEnabled(valid && state == TDownloadInfo::Finished);
    NOpenDirectory->setEnabled(valid);
}

void TFormDownload::DownloadProgress(const TDownloadInfo &info)
{
    // At most one update a second for each row, so every running task keeps moving; a retry
    // is always shown.
    const QString key = DownloadKey(info.Url());
    // operator[] inserts a timer that is not started for a new key. isValid is then false, so a
    // task's first message is always drawn.
    QElapsedTimer &lastUpdate = m_lastUpdates[key];
    // For example, a message 400 ms after the last drawn one is dropped unless it announces a
    // retry.
    if (info.finished != TDownloadInfo::Retrying && lastUpdate.isValid() && lastUpdate.elapsed() < 1000)
        return;
    const int row = RowOf(info.Url());
    if (!HasRecord(row))
        return;
    TakeTransferState(row, info);
    // A retrying task is listed as Downloading; the retry shows only through its speed text.
    m_tasks[size_t(row)].finished = TDownloadInfo::Downloading;
    RedrawRow(row);
    // The timer restarts only when a message is drawn, so dropped messages do not delay the next
    // one.
    lastUpdate.start();
}

// Position, speed and (once known) size of a listed task, as its transfer reports them.
void TFormDownload::TakeTransferState(int row, const TDownloadInfo &info)
{
    TDownloadInfo &listed = m_tasks[size_t(row)];
    listed.position = info.position;
    // A size unknown when the task was listed is known once the transfer has begun.
    if (info.total_size > 0)
        listed.total_size = info.total_size;
    // The speed text is replaced even when the new one is empty.
    listed.SetSpeedText(info.SpeedText());
}

// The end of a task: finished, or failed with its reason as the text.
void TFormDownload::DownloadFinish(const TDownloadInfo &info)
{
    const int row = RowOf(info.Url());
    if (!HasRecord(row))
        return;
    TakeTransferState(row, info);
    // Dropping the timer lets a restarted task's first progress message be drawn at once.
    m_lastUpdates.remove(DownloadKey(info.Url()));
    SetRowState(row, info.finished);
}

void TFormDownload::StartPauseRow(int row)
{
    if (!HasRecord(row))
        return;
    TDownloadInfo &info = m_tasks[size_t(row)];
    if (info.finished == TDownloadInfo::Downloading || info.finished == TDownloadInfo::Finished) {
        m_queue.StopTask(info.Url());
        NStartDownload->setText(QStringLiteral("开始下载"));
        SetRowState(row, TDownloadInfo::Stopped);
    } else {
        // Clearing the old speed text removes a failure's reason from the row before the new
        // transfer reports.
        info.SetSpeedText(QString());
        // A size of 0 is passed as unknown. StartTask keeps the existing row, so the stored size
        // is unaffected, and its result is not checked.
        m_queue.StartTask(info.Url(), info.FileName(), 0);
        NStartDownload->setText(QStringLiteral("暂停下载"));
        SetRowState(row, TDownloadInfo::Downloading);
    }
}

void TFormDownload::ReDownloadRow(int row)
{
    if (!HasRecord(row) || m_tasks[size_t(row)].finished != TDownloadInfo::Finished)
        return;
    if (ShowMessageBox(QStringLiteral("重新下载将清除已下载的文件，确定要重新下载吗？"), MB_YESNO) != IDYES)
        return;
    const TDownloadInfo &info = m_tasks[size_t(row)];
    // The thread resumes from the bytes already in the file, so removing the file makes it fetch
    // from the start.
    if (QFile::exists(info.FileName()))
        QFile::remove(info.FileName());
    m_queue.StartTask(info.Url(), info.FileName(), 0);
    NStartDownload->setText(QStringLiteral("暂停下载"));
    SetRowState(row, TDownloadInfo::Downloading);
}

void TFormDownload::DeleteRow(int row)
{
    if (!HasRecord(row))
        return;
    bool deleteFile = false;
    // Without the confirmation dialog, the downloaded file is kept.
    if (m_config.ConfirmDownloadDelete) {
        TFormDownloadDeleteConfirm confirm(this);
        if (confirm.exec() != QDialog::Accepted)
            return;
        deleteFile = confirm.bsSkinCheckRadioBoxDeleteFile->isChecked();
    }
    // This is a copy because RemoveRow erases the element it would refer to.
    const TDownloadInfo info = m_tasks[size_t(row)];
    if (info.finished == TDownloadInfo::Downloading)
        m_queue.StopTask(info.Url());
    m_queue.DeleteTask(info.Url());
    if (deleteFile && QFile::exists(info.FileName()))
        QFile::remove(info.FileName());
    RemoveRow(row);
}

void TFormDownload::RemoveRow(int row)
{
    // The key is taken from the task before it is erased. Later, every stored index above row
    // moves down one to keep m_rows aligned with m_tasks.
    m_rows.remove(DownloadKey(m_tasks[size_t(row)].Url()));
    m_tasks.erase(m_tasks.begin() + row);
    for (QVector<QRect> *areas : {&m_openFileAreas, &m_openFolderAreas, &m_startAreas, &m_deleteAreas})
        areas->remove(row);
    for (auto entry = m_rows.begin(); entry != m_rows.end(); ++entry) {
        if (entry.value() > row)
            --entry.value();
    }
    // The last row is blanked rather than removed, which keeps the one placeholder row that AddRow
    // reuses.
    if (StringGrid1->rowCount() == 1)
        StringGrid1->item(0, 0)->setText(QString());
    else
        StringGrid1->removeRow(row);
    Redraw();
}

void TFormDownload::OpenFileRow(int row)
{
    if (HasRecord(row))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_tasks[size_t(row)].FileName()));
}

void TFormDownload::OpenFolderRow(int row)
{
    if (HasRecord(row))
        QDesktopServices::openUrl(QUrl::fromLocalFile(FolderOf(m_tasks[size_t(row)].FileName())));
}

void TFormDownload::SetRowState(int row, quint8 state)
{
    // Only the listed copy changes; the queue stores the state itself.
    m_tasks[size_t(row)].finished = state;
    Redraw();
}

void TFormDownload::Redraw()
{
    StringGrid1->viewport()->update();
}

void TFormDownload::RedrawRow(int row)
{
    // Only the row's cell is repainted, which also refreshes its recorded areas.
    StringGrid1->viewport()->update(StringGrid1->visualRect(StringGrid1->model()->index(row, 0)));
}
