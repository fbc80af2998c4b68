#pragma once

#include "browser/favorites_history/history.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPointer>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TCommonThread;
struct TLoadedWindow;

// The history window: lists history in two-day windows, newest first, loaded on a worker.
// A double click asks the main window (message 2026) to open the row's address in a new tab.
class TFormManageHistory : public QDialog
{
    Q_OBJECT
public:
    TFormManageHistory(QObject *mainWindow, THistory &history, QWidget *parent = nullptr);
    ~TFormManageHistory() override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bsSkinSpeedButtonDeleteClick();
    void bsSkinSpeedButtonDeleteAllClick();
    void bsSkinSpeedButtonLastClick();
    void bsSkinSpeedButtonNextClick();
    void bsSkinSpeedButtonPriorClick();
    void bsSkinListView1DblClick(QTreeWidgetItem *item);

    // Which way a load goes when the window it asks for holds no visits.
    enum class TStep { None, Earlier, Later };

    // Fetches [start, end] on a worker; the rows arrive with message 2025. An empty window
    // gives way to the nearest one in the direction of `step` that holds visits.
    void LoadWindow(const QDateTime &start, const QDateTime &end, TStep step);
    void SetLoading(bool loading);
    void ShowRows(const TLoadedWindow &window);
    // The icon of a row's icon file, from the images loaded with it; the page icon without one.
    QIcon IconOf(const QString &file, const QHash<QString, QImage> &images);

    QObject *m_mainWindow;
    THistory &m_history;
    QHash<QString, QIcon> m_icons; // icon file -> icon, made once
    QIcon m_pageIcon;              // for a page without an icon file; made once, it is read from files
    QDateTime m_start;             // the window shown; null until a load found rows
    QDateTime m_end;
    QPointer<TCommonThread> m_loader;

    QAction *bsSkinSpeedButtonDelete;
    QAction *bsSkinSpeedButtonDeleteAll;
    QAction *bsSkinSpeedButtonLast;
    QAction *bsSkinSpeedButtonNext;
    QAction *bsSkinSpeedButtonPrior;
    QTreeWidget *bsSkinListView1;
    QWidget *PanelLoading;
};
