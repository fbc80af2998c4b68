#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Where a tool window of the given size opens beside the toolbar button that opens it: left of
// the button and 25 pixels below its top, moved as little as needed to lie wholly on the
// button's screen.
QPoint PlaceBesideButton(const QWidget *button, const QSize &size);
