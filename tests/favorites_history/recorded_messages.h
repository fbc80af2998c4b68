/*
 * Records the application's private message events posted to this object instead of handling them,
 * so a test can check which arrived, with their parameter and any text, and filter them by type.
 */
#pragma once

#include "common/messages.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

// Stands in for the main window: keeps every private message it is posted.
class RecordedMessages : public QObject
{
public:
    struct Message {
        int type;
        int param;
        QString text; // the text payload, if the message carried one
    };

    QList<Message> messages;

    QList<Message> ofType(TMessage type) const
    {
        QList<Message> found;
        for (const Message &m : messages) {
            if (m.type == type)
                found.append(m);
        }
        return found;
    }

protected:
    bool event(QEvent *event) override
    {
        // Only event types from WM_HISTORY_RELOAD to WM_AUTH_REQUEST are recorded; every other
        // event gets QObject's own handling.
        if (event->type() < QEvent::Type(WM_HISTORY_RELOAD) || event->type() > QEvent::Type(WM_AUTH_REQUEST))
            return QObject::event(event);
        Message message{int(event->type()), 0, QString()};
        // param stays 0 unless the event is a plain or text message, and a text message without a
        // payload records an empty text.
        if (auto *plain = dynamic_cast<TPlainMessage *>(event))
            message.param = plain->param();
        if (auto *text = dynamic_cast<TMessageEvent<QString> *>(event)) {
            message.param = text->param();
            message.text = text->payload() ? *text->payload() : QString();
        }
        messages.append(message);
        return true;
    }
};
