#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

constexpr int kSkinCount = 10;

// The frame colour of skin n (0..9); an index out of range gives skin 0.
QColor SkinColor(int n);
// The style sheet of skin n for the whole main window.
QString SkinStyleSheet(int n);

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
