#include "browser/engines/tab_sheet.h"

#include <QResizeEvent>

TTabSheet::TTabSheet(QWidget *parent) : QWidget(parent), m_spacer(new QWidget(this))
{
    m_spacer->setObjectName(QStringLiteral("PanelSplit"));
    m_spacer->setGeometry(0, 0, width(), SpacerHeight);
    // The engines fill the area below the spacer, as an aligned control would.
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != m_spacer && !widget->isWindow())
            widget->setGeometry(EngineArea());
    }
}

void TTabSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_spacer->setGeometry(0, 0, width(), SpacerHeight);
}
