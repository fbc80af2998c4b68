#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// While alive, looks for a shown modal window every interval milliseconds and hands it to
// answer: the user in front of dialogs that block the call which opened them.
class ModalWatch
{
public:
    ModalWatch(int interval, std::function<void(QWidget *)> answer)
    {
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible())
                answer(modal);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
