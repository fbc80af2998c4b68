/*
 * Turns a pointer position into the window edges it sizes from, and an edge set into its sizing
 * cursor.
 */
#include "browser/shell/window_chrome.h"

Qt::Edges BorderEdges(const QPoint &pos, const QSize &size)
{
    Qt::Edges edges;
    // Left wins over right: x = 5 in a window 10 wide sizes from the left.
    if (pos.x() <= 6)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - 6)
        edges |= Qt::RightEdge;
    if (pos.y() <= 6)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - 6)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape CursorForEdges(Qt::Edges edges)
{
    // Corners come first, since each corner set also holds a horizontal edge.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
