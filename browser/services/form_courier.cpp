/*
 * Shows three tabs of service pages, one panel view each, whose paths differ only in the category
 * number 0, 1 or 2; the first tab is selected at start.
 */
#include "browser/services/form_courier.h"

#include "browser/services/panel_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

TFormCourier::TFormCourier(QObject *mainWindow, const QString &baseUrl, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("快递"));
    setFixedSize(319, 392);
    PageControl1 = new QTabWidget(this);
    // For example, path.arg(2) gives "home/index.php?s=/Courier/index/category/2", which the view
    // shows after the base address.
    const QString path = QStringLiteral("home/index.php?s=/Courier/index/category/%1");
    crm1 = NewPanelView(this, mainWindow, baseUrl, path.arg(0));
    crm2 = NewPanelView(this, mainWindow, baseUrl, path.arg(1));
    crm3 = NewPanelView(this, mainWindow, baseUrl, path.arg(2));
    PageControl1->addTab(crm1, QStringLiteral("快递查询"));
    PageControl1->addTab(crm2, QStringLiteral("物流查询"));
    PageControl1->addTab(crm3, QStringLiteral("国际货运"));
    PageControl1->setCurrentIndex(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
}
