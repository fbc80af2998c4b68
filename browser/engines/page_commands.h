#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;
class TChromiumEngine;
class TIeEngine;
struct TBrowserTab;
struct TFindRequest;

// The commands that act on a tab's visible engine: zoom, find, page source, pictures, print.
// Each takes the tab's kernel into account; the options page (no engine) is left alone.

// --- Zoom: one step is 0.5 of Chromium's zoom level or 0.1 of the compatibility page's body zoom.

constexpr int MinZoomStep = -4;

struct TZoomTexts {
    QString MenuCaption; // the page-zoom submenu
    QString Label;       // the status bar
};
TZoomTexts ZoomTexts(int zoomStep);

// Each answers whether the step moved; zooming out stops at MinZoomStep. A compatibility page
// whose body zoom is not a number keeps its zoom, and the answer is false although the step moved.
bool ZoomIn(TBrowserTab &tab);
bool ZoomOut(TBrowserTab &tab);
void ZoomRestore(TBrowserTab &tab);

// --- Find: both engines search their own page; the next search continues from the last match.

// done gets the number of matches: 0 when there is none, -1 when the engine does not count.
void FindInPage(const TBrowserTab &tab, const TFindRequest &request, std::function<void(int matches)> done);
// Ends the search: highlights and the selection go.
void StopFindInPage(const TBrowserTab &tab);

// --- Saving

// The page's markup and the name of the encoding the page was read in, from the visible engine;
// `done` runs on the interface thread (at once for the compatibility engine). Nothing for the
// options page.
void RequestPageSource(const TBrowserTab &tab,
                       const std::function<void(const QString &source, const QString &encoding)> &done);
// The bytes of a saved page that shows the same text when opened: in the page's own encoding
// when that holds every character, otherwise in UTF-8; the charset declarations in the markup
// name the encoding actually written (one is added when there is none). A line break follows.
QByteArray EncodePageSource(const QString &source, const QString &encoding);
bool WritePageSource(const QString &file, const QString &source, const QString &encoding);

// The whole compatibility page as a JPEG (quality 90); the view keeps its size.
bool SnapshotWebBrowser(TIeEngine &engine, const QString &file);
// What the Chromium view shows, as a JPEG (quality 90).
bool SnapshotWindow(TChromiumEngine &engine, const QString &file);

// --- Printing on the given printer, after the print dialog has set it up.

// Chromium prints asynchronously; the printer must live until `done` has run.
void PrintPage(const TBrowserTab &tab, QPrinter &printer, const std::function<void()> &done);
