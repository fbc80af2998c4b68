#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// What the tab strip keeps per page position.
struct TTabStripRecord {
    quint8 OptionsFlag = 0;   // 1 for the options page
    bool OutsideClose = true; // pointer was outside the close button at the last move
    QString Address;          // current address; "about:config" for the options page
    int PageIndex = 0;
    QRect CloseRect; // close button, strip coordinates
    QRect TabRect;   // whole tab, strip coordinates
};

// One page of the page control: a 64-pixel spacer at the top (the toolbar overlaps it) and,
// below it, the tab's engines.
class TTabSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SpacerHeight = 64;

    explicit TTabSheet(QWidget *parent = nullptr);

    int Tag = 0;
    QString Caption;
    bool TabVisible = false;
    TTabStripRecord Strip;

    QWidget *Spacer() const { return m_spacer; }
    // The engines' area in the sheet's own coordinates.
    QRect EngineArea() const { return QRect(0, SpacerHeight, width(), qMax(0, height() - SpacerHeight)); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_spacer;
};
