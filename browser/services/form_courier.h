#pragma once

#include <QDialog>

class QTabWidget;
class QWebEngineView;

// "快递": parcel tracking, logistics tracking and international freight pages of the service.
class TFormCourier : public QDialog
{
    Q_OBJECT
public:
    TFormCourier(QObject *mainWindow, const QString &baseUrl, QWidget *parent);

    QTabWidget *PageControl1;
    QWebEngineView *crm1;
    QWebEngineView *crm2;
    QWebEngineView *crm3;
};
