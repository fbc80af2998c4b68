#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

constexpr int kSkinCount = 10;

// The frame colour of skin n (0..9); an index out of range gives skin 0.
QColor SkinColor(int n);
// The colour of the toolbar panel of skin n (navigation buttons, menu button, status bar).
QColor SkinPanelColor(int n);
// The style sheet of skin n for the whole main window.
QString SkinStyleSheet(int n);

// The WCAG contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor &a, const QColor &b);
// The colour of the controls drawn on a background: the pictures' usual dark grey where it
// stands out from the background at least 3:1, otherwise white or black, whichever stands out
// more.
QColor ControlInk(const QColor &background);

// The skin chooser: ten colour swatches ("Shape1".."Shape10", tags 0..9) and a "×" button.
class TSkinChooser : public QWidget
{
    Q_OBJECT
public:
    explicit TSkinChooser(QWidget *parent);

signals:
    void SkinChosen(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
