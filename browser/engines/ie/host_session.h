#pragma once

#include "browser/engines/ie_protocol.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include <functional>

class QKeyEvent;
class QNetworkAccessManager;
class TIeView;

// The process's end of the channel to the browser (frames on the descriptors it was given):
// the views by their id, the browser's commands, and the questions put to it. A question waits
// in a nested event loop that keeps serving the channel, so the browser's own waits never meet
// a process that does not answer.
class THostSession : public QObject
{
    Q_OBJECT
public:
    // The engine keeps its icon database in engineFolder and its cookies in cookieFile; with
    // neither it keeps nothing on disk.
    THostSession(int readFd, int writeFd, const QString &engineFolder, const QString &cookieFile);
    ~THostSession() override;

    void Send(const IeWire::TWriter &message);
    // Puts a question to the browser and waits for its answer: the answer's fields.
    QByteArray Ask(qint32 view, IeWire::TQuestion kind, const std::function<void(IeWire::TWriter &)> &fields);

    // The view a new window opens in, made at the browser's word.
    TIeView *View(qint32 id) const { return m_views.value(id); }
    // Whether the key belongs to the browser's shortcut table; `usedUp` tells that the page
    // never sees it.
    bool IsShortcut(const QKeyEvent &key, bool *usedUp) const;
    bool Embedded() const { return m_embedded; }
    // The servers (host and port) the browser let a top-level page show, as it last answered
    // for each: what the pages read as listed (their frames' documents, their dialogs).
    bool ShowsServer(const QUrl &url) const;
    void NoteShownServer(const QUrl &url, bool shown);

protected:
    // Keys of the browser's shortcut table go to the browser.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnReadable();
    void Handle(const QByteArray &payload);
    void HandleView(IeWire::TReader &message, TIeView &view);
    void Relay(QWidget *web, qint32 kind, const QPoint &at, int code, Qt::KeyboardModifiers modifiers,
               const QString &text);
    void Reply(quint32 serial, const std::function<void(QDataStream &)> &fields);
    [[noreturn]] void End();

    QSocketNotifier m_readable;
    int m_writeFd;
    IeWire::TFrameReader m_frames;
    QNetworkAccessManager *m_network;
    QHash<qint32, TIeView *> m_views;
    QHash<quint32, bool> m_shortcuts; // key | modifiers -> uses the key up
    bool m_embedded = false;
    QSet<QString> m_shownServers;
    quint32 m_nextSerial = 1;
    QHash<quint32, QByteArray> m_answers;
    int m_asking = 0;
    QList<QByteArray> m_deferred; // commands that arrived while a question was open
};
