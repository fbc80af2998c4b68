#include "browser/engines/chromium/chromium_page.h"

#include "browser/engines/certificate_prompt.h"
#include "browser/engines/external_scheme.h"
#include "browser/engines/script_dialog_guard.h"
#include "common/message_box.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <csignal>

namespace
{

// How long a new window may take to ask for its address; one that never does (window.open(''))
// is not kept alive.
constexpr int kPopupAddressWaitMs = 3000;

// Stands in for a new window just long enough to learn which address it was asked to show.
class TPopupCatcher : public QWebEnginePage
{
public:
    TPopupCatcher(QWebEngineProfile *profile, TChromiumPage *opener)
        : QWebEnginePage(profile, opener), m_opener(opener)
    {
        QTimer::singleShot(kPopupAddressWaitMs, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !m_reported) {
            m_reported = true;
            emit m_opener->PopupRequested(url);
            deleteLater();
        }
        return false;
    }

private:
    TChromiumPage *m_opener;
    bool m_reported = false;
};

// Said on the console, from the browser's own script world, once the user edits a field of a
// document: the page then holds typing that reloading would lose.
const QString kFieldEditedNote = QStringLiteral("lumetta:field-edited");

// "input" comes only from the user's own edits, never from a script setting a value.
QWebEngineScript FieldEditWatch()
{
    QWebEngineScript watch;
    watch.setName(QStringLiteral("field-edit-watch"));
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::ApplicationWorld);
    watch.setRunsOnSubFrames(true);
    watch.setSourceCode(
        QStringLiteral("addEventListener('input', function edited(event) {"
                       "  var field = event.target;"
                       "  if (field && (field.form !== undefined || field.isContentEditable)) {"
                       "    removeEventListener('input', edited, true);"
                       "    console.info('%1');"
                       "  }"
                       "}, true);")
            .arg(kFieldEditedNote));
    return watch;
}

} // namespace

TChromiumPage::TChromiumPage(QWebEngineProfile *profile, TScriptDialogGuard &dialogs, QObject *parent)
    : QWebEnginePage(profile, parent), m_dialogs(dialogs)
{
    scripts().insert(FieldEditWatch());
}

void TChromiumPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                             const QString &)
{
    if (level == InfoMessageLevel && message == kFieldEditedNote)
        emit FieldEdited();
}

QWebEnginePage *TChromiumPage::createWindow(WebWindowType)
{
    return new TPopupCatcher(profile(), this);
}

bool TChromiumPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Another program's address (the engine asks here only for a user's click): the engine
    // hands it to the desktop only when the user agrees.
    if (!IsWebScheme(url))
        return isMainFrame && AllowOpeningExternally(url);
    if (!isMainFrame)
        return true;
    if (HoldsAddress && HoldsAddress(url)) {
        emit UnsafeAddressHeld(url);
        return false;
    }
    if (type == NavigationTypeLinkClicked || type == NavigationTypeTyped || type == NavigationTypeBackForward)
        m_dialogs.Reset();
    emit NavigationStarting();
    return true;
}

void TChromiumPage::EndEndlessDialogs()
{
    const qint64 renderer = renderProcessPid();
    if (!m_dialogs.StillAsking() || renderer <= 0)
        return;
    m_endedRenderer = renderer;
    ::kill(pid_t(renderer), SIGKILL);
}

// Until the next renderer runs, a dialog can only be one the ended renderer asked for.
bool TChromiumPage::FromEndedRenderer() const
{
    const qint64 renderer = renderProcessPid();
    return m_endedRenderer > 0 && (renderer <= 0 || renderer == m_endedRenderer);
}

void TChromiumPage::javaScriptAlert(const QUrl &, const QString &message)
{
    if (!FromEndedRenderer())
        m_dialogs.ShowMessage(message, MB_OK);
}

bool TChromiumPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    return !FromEndedRenderer() && m_dialogs.ShowMessage(message, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// A prompt is answered with empty text once its box is closed.
bool TChromiumPage::javaScriptPrompt(const QUrl &, const QString &message, const QString &, QString *result)
{
    if (FromEndedRenderer())
        return false;
    const bool blocked = m_dialogs.Blocked();
    m_dialogs.ShowMessage(message, MB_OK);
    if (blocked)
        return false;
    result->clear();
    return true;
}

bool TChromiumPage::certificateError(const QWebEngineCertificateError &error)
{
    NoteCertificateProblem(error.url());
    return error.isOverridable() &&
           AskToProceedDespiteCertificateError(error.url().toString(), error.errorDescription());
}

void ReplaceErrorPage(QWebEnginePage *page, const QString &html)
{
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact));
    page->runJavaScript(QStringLiteral("if (document.getElementById('main-frame-error')) {"
                                       " document.open(); document.write(%1[0]); document.close(); }")
                            .arg(text));
}
