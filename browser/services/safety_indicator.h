#pragma once

#include <QObject>

class QLabel;
class QWidget;

// The safety badges beside the address box: the red "危险网站" panel, the green certified
// panel with the site's name, and the certified icon inside the address box. A click on any
// part of the certified badge raises Clicked.
class TSafetyIndicator : public QObject
{
    Q_OBJECT
public:
    TSafetyIndicator(QWidget *dangerPanel, QWidget *safePanel, QLabel *imageSafe);

    QWidget *bsSkinPanelDangerWebsite;
    QWidget *bsSkinPanelSafe;
    QWidget *bsSkinPanelSafe1;
    QWidget *bsSkinPanelSafe2;
    QLabel *LabelSafeName;
    QLabel *LabelSafe;
    QLabel *ImageSafe;

    // code: 0 safe (with the site's name), 1 unsafe, anything else unknown (no badge).
    void Show(int code, const QString &name);

signals:
    void Clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
