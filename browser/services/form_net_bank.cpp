/*
 * Shows one service panel view of the online-banking page in a fixed-size dialog with a 6-pixel
 * margin.
 */
#include "browser/services/form_net_bank.h"

#include "browser/services/panel_view.h"

#include <QVBoxLayout>

TFormNetBank::TFormNetBank(QObject *mainWindow, const QString &baseUrl, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("安全网银"));
    setFixedSize(316, 360);
    crm = NewPanelView(this, mainWindow, baseUrl, QStringLiteral("home/index.php?s=/NetBank/index"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(crm);
}
