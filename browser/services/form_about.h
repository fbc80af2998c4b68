#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "关于Lumetta": logo, product name, version and a link to the product's site.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    TFormAbout(QObject *mainWindow, const QString &baseUrl, const QPixmap &logo, QWidget *parent);

    QLabel *ImageLogo;
    QLabel *bsSkinLabelTitle;
    QLabel *bsSkinLabelVersion;
    QLabel *bsSkinLinkLabel;
    QPushButton *bsSkinButtonOK;
};
