#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

struct TBrowserTab;

// The 4-pixel bar above a tab's docked developer tools; dragging it gives the tools more or less
// of the tab's height.
class TDevToolsSplitter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Thickness = 4;
    static constexpr int DefaultToolsHeight = 240;

    explicit TDevToolsSplitter(QWidget *sheet);

    int Tag = DefaultToolsHeight; // the tools' height
    // After a drag has changed Tag: the tab lays its views out again.
    std::function<void()> SplitterMoved;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_pressY = 0;
    int m_pressTag = 0;
};

// Opens the developer tools of a Chromium tab's page docked under it, inside this process.
// False (nothing done) unless the tab shows its Chromium engine without tools.
bool OpenDevTools(TBrowserTab &tab, std::function<void()> splitterMoved);
// Closes them, if open.
void CloseDevTools(TBrowserTab &tab);
// With the tools open: places the splitter and the tools at the bottom of `area` (the sheet's
// engine area) and answers what is left for the engine; otherwise `area` itself.
QRect DockDevTools(TBrowserTab &tab, const QRect &area);
