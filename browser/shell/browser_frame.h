#pragma once

#include <QWidget>

class QColor;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class TPageControl;

// The browser frame: the tab row with the logo and the window buttons, and over the top of
// the pages the toolbar row and the extension row. The controls are public so that the main
// window and the handlers of each feature reach them by their form names.
class TFrameBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameBrowser(QWidget *parent);

    static constexpr int TabRowHeight = 30;   // the tab strip row
    static constexpr int TopPanelHeight = 65; // toolbar row + extension row, from y = 30
    static constexpr int PageSpacer = 64;     // every page keeps this much above its engine

    // Tab row.
    QLabel *ImageLogo;
    TPageControl *PageControl1; // the tab strip, over the whole tab row
    QWidget *PanelNewTab;
    QToolButton *bsSkinSpeedButtonNewTab;
    QWidget *bsSkinPanelControlBox; // window buttons
    QToolButton *bsSkinSpeedButtonSkin;
    QToolButton *bsSkinSpeedButtonMin;
    QToolButton *bsSkinSpeedButtonMax;
    QToolButton *bsSkinSpeedButtonRestore;
    QToolButton *bsSkinSpeedButtonClose;

    // Toolbar row.
    QWidget *TopPanel;
    QToolButton *bsSkinSpeedButtonBack;
    QToolButton *bsSkinSpeedButtonForward;
    QToolButton *bsSkinSpeedButtonRefresh;
    QToolButton *bsSkinSpeedButtonStop;
    QToolButton *bsSkinSpeedButtonHome;
    QWidget *bsSkinPanelDangerWebsite;
    QWidget *bsSkinPanelSafe;
    QWidget *PanelUrl;
    QLabel *ImageUrl;
    QLineEdit *EditUrl;
    QLabel *ImageSafe;
    QLabel *ImageFavAdd;
    QLabel *ImageKernel;
    QToolButton *bsSkinSpeedButtonOpenUrl;
    QWidget *PanelSearch;
    QLabel *ImageSearch;
    QLineEdit *EditSearch;
    QToolButton *BitmapButtonSearch;
    QToolButton *bsSkinSpeedButtonManageSoftware;
    QToolButton *bsSkinSpeedButtonMenu;

    // Extension row.
    QToolButton *SpeedButtonFav;
    QWidget *bsSkinPanelFav; // holds the favorites bar
    QToolButton *SpeedButtonNetBank;
    QToolButton *SpeedButtonCalc;
    QToolButton *SpeedButtonCourier;
    QToolButton *SpeedButtonTranslate;
    QToolButton *SpeedButtonGame;
    QToolButton *SpeedButtonScreenshot;
    QToolButton *SpeedButtonWrite;

    // Where the tab pages go: below the tab row, filling the frame.
    QStackedWidget *Pages;

    // The top strip where a press moves the window: x from the new-tab button + 24 to
    // the frame width - 120, y below 30.
    bool IsInDragStrip(const QPoint &framePos) const;
    // Redraws the pictures of the buttons in the skin's inks: one on the frame (tab row and
    // window buttons), one on the toolbar panel. Those in the white address and search boxes
    // keep their usual colour.
    void InkControls(const QColor &frameInk, const QColor &panelInk);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildTabRow();
    void BuildTopPanel();
};
