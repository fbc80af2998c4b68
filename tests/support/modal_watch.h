#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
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

// Answers every message box with its first button, keeping the texts.
class MessageBoxes
{
public:
    QStringList texts;

private:
    ModalWatch m_watch{20, [this](QWidget *modal) {
                           if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                               texts.append(box->text());
                               box->buttons().constFirst()->click();
                           }
                       }};
};
