#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebFrame;
class TIeView;
class TIeBridge;

// The compatibility layer of one engine's page: before any script of a listed page runs, each
// of its frames gets the script interfaces of Internet Explorer 9 (ie_compat.js) and the small
// native bridge that script uses. Frames of other hosts stay as they are.
class TIeCompat : public QObject
{
    Q_OBJECT
public:
    explicit TIeCompat(TIeView *engine);

    // The page is a dialog's: its scripts see these arguments (JSON; empty for none).
    void SetDialogArguments(const QString &json) { m_dialogArguments = json; }
    const QString &DialogArguments() const { return m_dialogArguments; }
    // The user's click or key is being handled right now.
    bool UserActing() const { return m_userActing; }
    // A modal dialog of the page is open.
    bool RunsModalDialog() const { return m_modalDialogs > 0; }
    void ModalDialogOpens() { ++m_modalDialogs; }
    void ModalDialogClosed() { --m_modalDialogs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Watch(QWebFrame *frame);
    void Install(QWebFrame *frame);
    bool Listed(QWebFrame *frame) const;

    TIeView *m_engine;
    TIeBridge *m_bridge;
    QString m_dialogArguments;
    bool m_userActing = false;
    int m_modalDialogs = 0;
};

// What the layer's script asks of the browser. Any script of a listed page can call it: it
// offers nothing else and checks what it is given.
class TIeBridge : public QObject
{
    Q_OBJECT
public:
    TIeBridge(TIeView *engine, TIeCompat *compat);

public slots:
    // The page at url in a modal dialog; answers the dialog's returnValue (JSON, empty for
    // none) once it closes. Only a listed address, only while the user acts.
    QString showModalDialog(const QString &url, const QString &arguments, const QString &features);
    void showModelessDialog(const QString &url, const QString &arguments, const QString &features);
    QString dialogArguments() const;
    // The page asked for an ActiveX control this browser lacks: the status bar names it.
    void missingControl(const QString &progId);
    // The clipboard's text, only while the user acts (empty otherwise).
    QString clipboardText() const;
    bool setClipboardText(const QString &text);

protected:
    // A page script may call deleteLater(); the bridge lives as long as its page.
    bool event(QEvent *event) override;

private:
    bool MayOpen(const QUrl &url) const;

    TIeView *m_engine;
    TIeCompat *m_compat;
};
