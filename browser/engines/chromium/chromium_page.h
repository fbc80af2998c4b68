#pragma once

#include <QWebEnginePage>

#include <functional>

class TScriptDialogGuard;

// The page of a Chromium tab: script dialogs as the browser's own message boxes, certificate
// problems put to the user, and new windows handed to the main window as addresses.
class TChromiumPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TChromiumPage(QWebEngineProfile *profile, TScriptDialogGuard &dialogs, QObject *parent);

    // A page that opens dialogs without end keeps its renderer busy for ever, even once they are
    // refused: the engine could neither leave the page nor close it. Ends that renderer; dialogs
    // it had already asked for are dropped.
    void EndEndlessDialogs();
    // Whether a top-level address waits for the warning of an unsafe site.
    std::function<bool(const QUrl &)> HoldsAddress;

signals:
    // A link or a script asked for a new window; the page never opens one itself.
    void PopupRequested(const QUrl &target);
    // A navigation is about to start in the main frame.
    void NavigationStarting();
    // A top-level page was refused until the user has seen the warning of an unsafe site.
    void UnsafeAddressHeld(const QUrl &url);
    // The user typed into a field of the page.
    void FieldEdited();
    // The page started a download, which the browser's own download manager took over.
    void DownloadStarted(const QString &url);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    bool certificateError(const QWebEngineCertificateError &error) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    bool FromEndedRenderer() const;

    TScriptDialogGuard &m_dialogs;
    qint64 m_endedRenderer = 0; // process id
};

// When a failed load left the engine's own error page in `page`, shows html in its place, at
// the address that failed. A load that was stopped or became a download keeps its page.
void ReplaceErrorPage(QWebEnginePage *page, const QString &html);
