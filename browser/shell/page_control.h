#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;
class TTabSheet;

// What the strip needs to know to draw a tab's picture.
struct TTabLook {
    bool Loaded = true;
    bool IsOptions = false;
    QString IconFile;
};

// The page control: its pages (page 0 a hidden template, the last one a hidden spare page,
// the visible tabs in between) shown one at a time in a stack, and the owner-drawn tab strip.
// The strip is this widget; it spans the frame's tab row, tabs starting at TabsOffset.
class TPageControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TabsOffset = 56;
    static constexpr int DefaultTabWidth = 178;
    static constexpr int TabHeight = 29;
    static constexpr int DoubleClickMs = 300;

    TPageControl(QWidget *parent, QStackedWidget *stack);

    int PageCount() const { return m_pages.size(); }
    TTabSheet *Page(int index) const;
    int IndexOf(const TTabSheet *sheet) const { return m_pages.indexOf(const_cast<TTabSheet *>(sheet)); }
    int ActivePageIndex() const { return m_active; }
    TTabSheet *ActivePage() const { return Page(m_active); }
    void SetActivePageIndex(int index);

    // Appends a page (owned by the stack) with a hidden tab.
    TTabSheet *AddPage();
    // Frees the page; the next page with a visible tab to the right of it (wrapping to the
    // start) becomes active, whichever page was active before.
    void RemovePage(int index);
    void MovePage(int from, int to);

    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int width);
    // Left edge of the tab at a page position (first visible tab = 1).
    int TabLeft(int position) const { return TabsOffset + (position - 1) * m_tabWidth; }
    // The page whose tab lies under a strip point, or -1.
    int TabAt(const QPoint &pos) const;
    // The caption as drawn: cut to fit the tab, with an ellipsis where it was cut; a tab too
    // narrow for a character and the ellipsis shows the characters that fit, or none.
    QString FittedCaption(const QString &caption) const;

    std::function<TTabLook(const TTabSheet *)> LookOf;

signals:
    // The user picked a tab (press on it, or a drop that moved the current page).
    void Changed();
    // Double click, close button, middle click: close the page at this index.
    void CloseRequested(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void Press(QMouseEvent *event);
    void Reindex();
    void PaintTab(class QPainter &painter, int index);
    bool OverCloseButton(const QPoint &pos) const;

    QStackedWidget *m_stack;
    QList<TTabSheet *> m_pages;
    int m_active = -1;
    int m_tabWidth = DefaultTabWidth;
    QElapsedTimer m_lastPress;
    QPoint m_pressPos;
    QPoint m_pointer{-1, -1};
};
