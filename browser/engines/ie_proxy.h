#pragma once

#include "browser/engines/ie_engine.h"
#include "browser/engines/ie_host.h"
#include "browser/engines/ie_protocol.h"
#include "browser/engines/script_dialog_guard.h"
#include "browser/engines/unsafe_site_warning.h"

#include <QPointer>
#include <QUrl>

#include <QWindow>

// A compatibility page as the browser holds it: the page itself lives in the engine's process
// and its window is embedded here. What the page reports is kept, so the questions about its
// state are answered at once; requests that need the page wait for its reply within a bound.
// When the process ends the tab shows that the page crashed, and reloading starts it again.
class TIeProxy : public TIeEngine
{
    Q_OBJECT
public:
    TIeProxy(TIeHost &host, QWidget *parent);
    ~TIeProxy() override;

    TIeHost *Host() const { return m_host; }
    bool Crashed() const { return m_view == 0 && m_lifecycle != TLifecycle::Discarded; }
    // The page's own window once embedded; null without a window system.
    QWindow *PageWindow() const { return m_window; }
    // Whether the window system shows the page's window (it takes the keyboard only then).
    bool PageWindowShown() const;

    void Load(const QString &address) override;
    QString Address() const override { return m_address; }
    QString PageTitle() const override { return m_title; }
    bool IsLoading() const override { return m_loading; }
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void StopLoading() override;
    TLifecycle Lifecycle() const override { return m_lifecycle; }
    void SetLifecycle(TLifecycle state) override;
    bool MustStayLoaded() const override { return m_fieldEdited; }

    QIcon PageIcon() const override { return m_icon; }
    QVariant RunScript(const QString &script) override;
    void FindText(const QString &text, bool forward, bool matchCase,
                  std::function<void(int matches)> done) override;
    void StopFinding() override;
    QString PageMarkup() const override;
    QImage PagePicture(int maxSide) override;
    void Print(QPrinter &printer) override;

    TScriptDialogGuard ScriptDialogs;

    // An event of the page; false when it breaks the rules.
    bool Handle(IeWire::TReader &message);
    // A question of the page, answered through the host; false when it breaks the rules.
    bool Ask(quint32 serial, IeWire::TQuestion kind, IeWire::TReader &message);
    // The process went: the page is gone.
    void ProcessEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Attach();
    void Discard();
    void Embed(quint64 window);
    void ShowPageWindow(bool shown);
    void ShowCrashPage();
    void ShowMenu(const QPoint &at, const QUrl &link, const QUrl &image, quint32 enabled);
    bool Navigation(quint32 serial, IeWire::TReader &message);
    bool ScriptDialog(quint32 serial, IeWire::TQuestion kind, IeWire::TReader &message);
    void Relay(IeWire::TInput kind, const QPoint &at, int code, Qt::KeyboardModifiers modifiers,
               const QString &text = QString());
    // A request with the reply's reader; not Ok when none came.
    QByteArray Call(IeWire::TMessage message, const std::function<void(IeWire::TWriter &)> &fields);
    void WarnOfUnsafeSite(const QUrl &url);
    void FocusPageWindow();
    void LeavePage(bool forward);

    QPointer<TIeHost> m_host;
    qint32 m_view = 0;
    QString m_address = QStringLiteral("about:blank");
    QString m_title;
    QIcon m_icon;
    bool m_loading = false;
    bool m_leaving = false; // the keys are on their way back to the browser's window
    QUrl m_browserLoad;     // the address the browser itself asked for last
    QPointer<QWidget> m_container;
    QPointer<QWindow> m_window;
    QPointer<QWidget> m_crashPage;
    QPointer<TUnsafeSiteWarning> m_warning;
    TLifecycle m_lifecycle = TLifecycle::Active;
    QByteArray m_savedHistory; // the page's own bytes while it is discarded
    bool m_fieldEdited = false;
};
