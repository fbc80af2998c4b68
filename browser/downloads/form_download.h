#pragma once

#include "browser/downloads/download_images.h"
#include "common/qrn_const.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QTableWidget;
class TConfig;
class TDownloadQueue;

// Classification of an address by the safety list: 0 safe, 1 unsafe, 2 listed in neither.
using TSafetyLookup = std::function<int(const QString &url)>;

// "下载": every download task as an owner-drawn row with its progress and commands.
// Modeless and single: Open shows the existing window when there is one.
class TFormDownload : public QWidget
{
    Q_OBJECT
public:
    TFormDownload(TDownloadQueue &queue, TSafetyLookup safety, TConfig &config, QWidget *parent = nullptr);
    // Empties the queue's callbacks: the window must go before the queue does.
    ~TFormDownload() override;

    // The open download window, or null.
    static TFormDownload *Current();
    // Shows and raises the open window, or creates one (freed when closed) and shows it.
    static TFormDownload *Open(TDownloadQueue &queue, TSafetyLookup safety, TConfig &config,
                               QWidget *parent = nullptr);

    QTableWidget *StringGrid1;
    QMenu *PopupMenu1;
    QAction *NStartDownload;
    QAction *NDeleteDownload;
    QAction *NReDownload;
    QAction *NCopyDownloadUrl;
    QAction *NOpenFile;
    QAction *NOpenDirectory;

    // A task started while the window is open.
    void AddRow(const TDownloadInfo &info);
    // The records of the rows, in row order.
    const std::vector<TDownloadInfo> &Tasks() const { return m_tasks; }

    void StringGrid1DrawCell(QPainter &painter, int row, const QRect &rect, bool selected);
    // Fits the menu's items to the current row.
    void PopupMenu1Popup();
    void DownloadProgress(const TDownloadInfo &info);
    void DownloadFinish(const TDownloadInfo &info);

    void StartPauseRow(int row);
    void ReDownloadRow(int row);
    void DeleteRow(int row);
    void OpenFileRow(int row);
    void OpenFolderRow(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadTasks();
    bool HasRecord(int row) const { return row >= 0 && row < int(m_tasks.size()); }
    int RowOf(const QString &url) const;
    bool RowVisible(int row) const;
    // The visible row whose area holds the point, or -1.
    int HitRow(const QVector<QRect> &areas, const QPoint &point) const;
    bool MouseReleased(const QPoint &point);
    void RemoveRow(int row);
    void SetRowState(int row, quint8 state);
    void TakeTransferState(int row, const TDownloadInfo &info);
    void Redraw();
    void RedrawRow(int row);

    TDownloadQueue &m_queue;
    TSafetyLookup m_safety;
    TConfig &m_config;
    TDownloadImages bsPngImageStorage;
    std::vector<TDownloadInfo> m_tasks;
    QHash<QString, int> m_rows; // DownloadKey(url) -> row
    QVector<QRect> m_openFileAreas;
    QVector<QRect> m_openFolderAreas;
    QVector<QRect> m_startAreas;
    QVector<QRect> m_deleteAreas;
    QHash<QString, QElapsedTimer> m_lastUpdates; // DownloadKey(url) -> last accepted progress
    bool m_loaded = false;
};
