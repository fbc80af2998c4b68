#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include "browser/tools/undo_history.h"

class QComboBox;
class QLabel;
class QMouseEvent;
class QPainter;
class QPlainTextEdit;
class QToolButton;

// A rectangle drawn with a pen and an optional brush: the selection frame and its handles.
class TShape : public QWidget
{
    Q_OBJECT
public:
    TShape(const QColor &pen, const QColor &brush, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_pen;
    QColor m_brush; // invalid = clear brush
};

// Shows the screen picture the capture window draws on.
class TPictureView : public QWidget
{
    Q_OBJECT
public:
    TPictureView(const QImage &picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &m_picture;
};

// The 16 basic colours in two rows of eight; a click picks the foreground colour.
class TColorGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *parent);

    int ForegroundIndex() const { return m_foreground; }
    QColor ForegroundColor() const;
    void SetForegroundIndex(int index);

signals:
    void ForegroundChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect cellRect(int index) const;

    int m_foreground = 9;
};

// Borderless window over the whole desktop showing a still picture of it: the user drags out a
// rectangle, adjusts it, annotates it and copies it to the clipboard.
class TFormScreenCapture : public QDialog
{
    Q_OBJECT
public:
    // `screen` is the picture of the desktop; the window covers exactly that much.
    explicit TFormScreenCapture(const QImage &screen, QWidget *parent = nullptr);

    // All monitors in one picture, laid out as the desktop is.
    static QImage GrabScreen();

    // The rectangle in picture coordinates (width and height may be negative while dragging).
    QRect Selection() const { return QRect(m_left, m_top, m_width, m_height); }
    const QImage &Picture() const { return m_picture; }
    const TUndoHistory &UndoHistory() const { return m_undo; }

    bool SelectionDone = false;
    bool Editing = false;
    bool ToolActive = false;
    bool Drawing = false;

    TPictureView *ImageScreen;
    TShape *ShapeRect;
    TShape *ShapeLeftTop;
    TShape *ShapeTop;
    TShape *ShapeRightTop;
    TShape *ShapeRight;
    TShape *ShapeRightBottom;
    TShape *ShapeBottom;
    TShape *ShapeLeftBottom;
    TShape *ShapeLeft;
    QLabel *LabelSize;
    QWidget *PanelToolBarMain;
    QToolButton *ToolButton1; // rectangle
    QToolButton *ToolButton2; // ellipse
    QToolButton *ToolButton3; // line
    QToolButton *ToolButton6; // arrow
    QToolButton *ToolButton4; // freehand
    QToolButton *ToolButton5; // text
    QToolButton *ToolButtonUndo;
    QToolButton *ToolButtonClose;
    QToolButton *ToolButtonSave;
    QWidget *PanelWide;
    QToolButton *ToolButtonWide1;
    QToolButton *ToolButtonWide2;
    QToolButton *ToolButtonWide3;
    QWidget *PanelFontSize;
    QComboBox *ComboBoxFontSize;
    TColorGrid *ColorGrid;
    QPlainTextEdit *Memo;

    void ToolButtonUndoClick();
    // Copies the rectangle's area of the picture to the clipboard and closes the window.
    void CopyToClipboard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildToolBar();
    QToolButton *addToolButton(QWidget *panel, int x, const QString &tip, const QImage &icon);

    void ImageScreenMouseDown(QMouseEvent *event);
    void ImageScreenMouseMove(QMouseEvent *event);
    void ImageScreenMouseUp(QMouseEvent *event);
    void ShapeRectMouseDown(QMouseEvent *event);
    void ShapeRectMouseMove(QMouseEvent *event);
    void ShapeRectMouseUp(QMouseEvent *event);
    void ShapeHandleMouseDown(TShape *handle, QMouseEvent *event);
    void ShapeHandleMouseMove(TShape *handle, QMouseEvent *event);
    void ShapeHandleMouseUp(TShape *handle, QMouseEvent *event);
    void ToolButtonClick(QToolButton *button);
    void WideButtonClick(QToolButton *button);

    void PlaceHandles(bool normalise);
    void PlaceToolBar();
    void MoveSelection(int left, int top);
    void SetFrameCursors(Qt::CursorShape shape);

    QToolButton *currentTool() const;
    int lineWidth() const;
    qreal arrowWidth() const;
    bool inSelection(const QPoint &p) const;
    void drawStroke(const QPoint &p);
    void finishStroke(const QPoint &p);
    void drawShape(const QPoint &from, const QPoint &to);
    void restoreBackup();
    void BeginEditing();
    void BeginDrawing(QPainter &painter);
    void pushSnapshot();
    bool CommitText();
    void PlaceMemo();
    void FitMemo();

    QImage m_picture;
    // The rectangle's area after each stroke, the first one untouched; the rectangle no longer
    // changes once editing has begun, and strokes stay inside it.
    TUndoHistory m_undo;
    QImage m_backup;
    QList<TShape *> m_handles; // by tag - 1
    QList<QToolButton *> m_tools;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    QPoint m_selStart;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    QPoint m_handleStart;
    ulong m_lastPressTime = 0;
    bool m_pressed = false; // a press inside the rectangle was seen since the window opened
};

// Grabs the screen, shows the capture window modally and destroys it afterwards.
void OpenFormScreenCapture(QWidget *owner);
