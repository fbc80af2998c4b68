/*
 * Handles a Chromium tab page's script dialogs, certificate errors, navigation reports and
 * new-window requests. No new window is ever made: createWindow returns a TPopupCatcher, which
 * reports its first main-frame navigation through the opener's PopupRequested and then refuses it.
 * The opener then decides where the address is shown.
 */
#include "browser/engines/chromium_page.h"

#include "browser/engines/certificate_prompt.h"
#include "common/message_box.h"

#include <QWebEngineCertificateError>

namespace
{

// Stands in for a new window just long enough to learn which address it was asked to show.
class TPopupCatcher : public QWebEnginePage
{
public:
    TPopupCatcher(QWebEngineProfile *profile, TChromiumPage *opener)
        : QWebEnginePage(profile, opener), m_opener(opener)
    {
    }

protected:
    // Every navigation is refused, so the catcher never loads anything, and m_reported limits the
    // report to one.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_reported) {
            m_reported = true;
            emit m_opener->PopupRequested(url);
            // It is deleted later because it is still inside the engine's call.
            deleteLater();
        }
        return false;
    }

private:
    TChromiumPage *m_opener;
    bool m_reported = false;
};

} // namespace

TChromiumPage::TChromiumPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
}

QWebEnginePage *TChromiumPage::createWindow(WebWindowType)
{
    return new TPopupCatcher(profile(), this);
}

bool TChromiumPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isMainFrame)
        emit NavigationStarting();
    else
        emit FrameNavigationStarting(url);
    return true;
}

void TChromiumPage::javaScriptAlert(const QUrl &, const QString &message)
{
    ShowMessageBox(message, MB_OK);
}

bool TChromiumPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    // Only the OK button counts as confirming.
    return ShowMessageBox(message, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// A prompt is answered with empty text once its box is closed.
bool TChromiumPage::javaScriptPrompt(const QUrl &, const QString &message, const QString &, QString *result)
{
    ShowMessageBox(message, MB_OK);
    result->clear();
    return true;
}

bool TChromiumPage::certificateError(const QWebEngineCertificateError &error)
{
    // An error that cannot be overridden is refused without asking the user.
    return error.isOverridable() &&
           AskToProceedDespiteCertificateError(error.url().toString(), error.errorDescription());
}
