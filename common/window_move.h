#pragma once

class QEvent;
class QWidget;

// Frameless windows move when the left button is pressed on them (or on the part that stands
// for their title bar). Starts that move when `event` is such a press; true when it did.
bool StartMoveOnLeftPress(QWidget *window, const QEvent *event);
