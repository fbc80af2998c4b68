#pragma once

#include "browser/engines/chromium_engine.h"
#include "browser/engines/script_dialog_guard.h"
#include "browser/engines/unsafe_site_warning.h"

#include <QPointer>

class QMenu;
class QWebEngineProfile;
class QWebEngineView;
class TChromiumPage;

// The Chromium engine of a tab: a QWebEngineView filling the engine's widget.
class TChromiumView : public TChromiumEngine
{
    Q_OBJECT
public:
    TChromiumView(QWebEngineProfile *profile, QWidget *parent);
    ~TChromiumView() override;

    QWebEngineView *WebView() const { return m_view; }

    void Load(const QString &address) override;
    QString Address() const override;
    QString PageTitle() const override;
    bool IsLoading() const override { return m_loading; }
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void StopLoading() override;
    TLifecycle Lifecycle() const override;
    void SetLifecycle(TLifecycle state) override;
    bool MustStayLoaded() const override;

    void Park() override;
    QIcon PageIcon() const override;
    QUrl PageIconUrl() const override;
    double ZoomFactor() const override;
    void SetZoomFactor(double factor) override;
    void FindText(const QString &text, bool forward, bool matchCase,
                  std::function<void(int matches)> done) override;
    void StopFinding() override;
    void RequestSource(const std::function<void(const QString &, const QString &)> &done) override;
    void Print(QPrinter &printer, const std::function<void()> &done) override;
    QWidget *OpenDevTools(QWidget *parent) override;
    void CloseDevTools() override;
    void AllowScriptWindows(bool allowed) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The right-click menu for what lies under the pointer (link and image addresses empty when
    // none); in an editable field it carries the engine's editing commands too, enabled as the
    // field allows.
    QMenu *CreateContextMenu(const QUrl &linkUrl, const QUrl &imageUrl, bool editable, int editFlags);
    void ShowContextMenu(const QPoint &pos);
    void DiscardIfParked();

    TScriptDialogGuard m_scriptDialogs;
    QWebEngineView *m_view;
    TChromiumPage *m_page;
    QPointer<QWebEngineView> m_devTools;
    QPointer<TUnsafeSiteWarning> m_warning;
    bool m_loading = false;
    bool m_parked = false;
    bool m_fieldEdited = false;       // since the last main-frame navigation
    QPoint m_leftAt;                  // the scroll position when the page was last hidden
    bool m_scrollAfterReload = false; // a discarded page goes back to m_leftAt once loaded
    // Chromium goes on with a search of the same text under its first letter-case rule.
    bool m_findMatchCase = false;
    bool m_finding = false;
    int m_lastFindMatches = 0; // reported just before the find's own answer
};
