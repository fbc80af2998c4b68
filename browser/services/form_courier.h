#pragma once

#include <QDialog>

class QTabWidget;

// "快递": parcel tracking, logistics tracking and international freight pages of the service.
class TFormCourier : public QDialog
{
    Q_OBJECT
public:
    TFormCourier(QObject *mainWindow, const QString &baseUrl, QWidget *parent);

    QTabWidget *PageControl1;
    QWidget *crm1;
    QWidget *crm2;
    QWidget *crm3;
};
