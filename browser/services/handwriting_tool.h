#pragma once

#include <QObject>
#include <QRect>

class QTimer;

// The separate handwriting tool: started from the program's tools folder, its window
// ("手写输入") is then looked for up to 301 times, 10 ms apart, and placed at `place`.
// Once started, the object deletes itself when the looking ends.
class THandwritingTool : public QObject
{
    Q_OBJECT
public:
    explicit THandwritingTool(QObject *parent);

    // False when the tool could not be started.
    bool Start(const QString &toolsFolder, const QRect &place);

private:
    void Look();

    QTimer *m_timer;
    QRect m_place;
    int m_looks = 0;
};

// Moves and sizes the first top-level window of the desktop with this title; false if none.
bool PlaceTopLevelWindow(const QString &title, const QRect &place);
