#pragma once

#include <QObject>
#include <QPointer>
#include <Qt>

class TFormMain;

// The application-wide filter that sees every pointer event of the user-interface thread
// before its widget does, whatever window it is for: border sizing and the top-strip drag
// of the frameless main window, and the wheel's focus rule (the keys: TShortcuts).
class TApplicationMessageHook : public QObject
{
public:
    explicit TApplicationMessageHook(TFormMain &form);
    ~TApplicationMessageHook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsActive() const;
    void TrackBorderCursor(const QPoint &windowPos);
    bool StartBorderAction(const QPoint &windowPos);

    // An event ignored by its widget travels on to the parents; it is handled once.
    bool IsRepeatDelivery(QWidget *receiver, QEvent *event);

    TFormMain &m_form;
    Qt::CursorShape m_borderCursor = Qt::ArrowCursor;
    const QEvent *m_lastEvent = nullptr;
    ulong m_lastTimestamp = 0;
    int m_lastType = 0;
    QPointer<QWidget> m_lastReceiver;
};
