#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TChromiumEngine;
class TIeEngine;
class TTabSheet;

// The record of one tab: its engine pair, its kernel and what the strip draws for it.
// The engines and the sheet belong to the sheet's widget tree; the record only points at them.
struct TBrowserTab {
    bool Loaded = false;
    bool OtherEngineMissing = true;
    quint8 Kernel = 0;
    QPointer<TChromiumEngine> Browser;
    QPointer<TIeEngine> WebBrowser;
    int ZoomStep = 0;
    QPointer<TTabSheet> Sheet;
    QString PageFolderUrl;
    QString IconFile;
    bool PendingRelayout = false;
    bool DevToolsOpen = false;
    QPointer<QWidget> DevToolsSplitter;
    QPointer<QWidget> DevTools;
    QStringList DownloadPins; // addresses of downloads its pages started
};

std::unique_ptr<TBrowserTab> NewTabRecord(quint8 kernel, TChromiumEngine *browser, TTabSheet *sheet,
                                          TIeEngine *webBrowser);
