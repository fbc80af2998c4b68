/*
 * Keeps the top spacer as wide as the sheet and SpacerHeight tall, at construction and on every
 * resize.
 */
#include "browser/engines/tab_sheet.h"

#include <QResizeEvent>

TTabSheet::TTabSheet(QWidget *parent) : QWidget(parent), m_spacer(new QWidget(this))
{
    m_spacer->setObjectName(QStringLiteral("PanelSplit"));
    m_spacer->setGeometry(0, 0, width(), SpacerHeight);
}

void TTabSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_spacer->setGeometry(0, 0, width(), SpacerHeight);
}
