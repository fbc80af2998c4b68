#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QString>

#include <memory>

// The main window's private messages. Each is a posted QEvent whose type is the message
// number; a payload travels inside the event and is freed with it, exactly once.
enum TMessage : int {
    WM_HISTORY_RELOAD = 2025, // history window reloads its list
    WM_OPEN_URL = 2026,       // open an address in a new tab (text, kernel)
    WM_REBUILD_FAVORITES = 2027,
    WM_MANAGE_FAVORITES = 2028,
    WM_REGISTER_BOSS_KEY = 2029,
    WM_COMPLETE_STARTUP = 2030,
    WM_CLEAR_DONE = 2031,
    WM_FIND = 2032,
    WM_DOWNLOAD_PROGRESS = 2033,
    WM_DOWNLOAD_END = 2034,
    WM_FAVICON_READY = 2035,
    WM_POPUP = 2036,
    WM_SERVICE_CONFIG = 2037,
    WM_NEW_DOWNLOAD = 2038,
    WM_CLOSE_TAB = 2039,
    WM_IE_NEW_WINDOW = 2040,
    WM_STOP_FIND = 2041,
    WM_AUTH_REQUEST = 2042,
};

// A message with an optional owned payload and a 32-bit parameter (the classic LParam,
// or WParam when the message carries a number instead of a block).
template <typename Payload = std::nullptr_t> class TMessageEvent : public QEvent
{
public:
    TMessageEvent(TMessage message, std::unique_ptr<Payload> payload, int param = 0)
        : QEvent(static_cast<QEvent::Type>(message)), m_payload(std::move(payload)), m_param(param)
    {
    }
    Payload *payload() const { return m_payload.get(); }
    std::unique_ptr<Payload> takePayload() { return std::move(m_payload); }
    int param() const { return m_param; }

private:
    std::unique_ptr<Payload> m_payload;
    int m_param;
};

using TPlainMessage = TMessageEvent<>;

// Posts from any thread; Qt keeps posting order.
inline void PostMessage(QObject *receiver, TMessage message, int param = 0)
{
    QCoreApplication::postEvent(receiver, new TPlainMessage(message, nullptr, param));
}

template <typename Payload>
void PostMessage(QObject *receiver, TMessage message, std::unique_ptr<Payload> payload, int param = 0)
{
    QCoreApplication::postEvent(receiver, new TMessageEvent<Payload>(message, std::move(payload), param));
}

// The payload of WM_AUTH_REQUEST: who asks for a user name and password.
struct TAuthRequest {
    QString Realm;
    QString Host;
    int Port = 0;
    QString Url;                 // the address that asked, loaded again once the user has answered
    QPointer<QObject> Requester; // the engine that asked: the one that loads it again
};

// The payload of WM_FIND: what to look for in the current page and in which direction.
struct TFindRequest {
    static constexpr int MaxText = 260;
    QString Text;
    bool MatchCase = false;
    bool Forward = true; // false: the previous match
};
