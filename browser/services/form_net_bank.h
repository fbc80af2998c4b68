#pragma once

#include <QDialog>

// "安全网银": the service's page of online-banking links.
class TFormNetBank : public QDialog
{
    Q_OBJECT
public:
    TFormNetBank(QObject *mainWindow, const QString &baseUrl, QWidget *parent);

    QWidget *crm;
};
