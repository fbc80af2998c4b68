#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

// The frameless window's sizing zone: 7 pixels along every edge.
Qt::Edges BorderEdges(const QPoint &pos, const QSize &windowSize);
// The sizing cursor of an edge set; Qt::ArrowCursor for none.
Qt::CursorShape CursorForEdges(Qt::Edges edges);
