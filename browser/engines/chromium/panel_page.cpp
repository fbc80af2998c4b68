/*
 * Implements the service panel's page and its view. NewPanelWebView makes the view and a
 * TPanelPage in the given profile, loads BaseUrl plus Path, swaps in the source's unreachable page
 * when a load under the service address fails, and turns the page's OpenRequested into an
 * open-address message to the main window followed by closing the panel with OK. The page
 * intercepts alert, confirm and prompt: BridgeUrl decides whether a dialog is a bridge request,
 * and if it is, no dialog is shown and OpenRequested fires from a zero-delay timer.
 */
#include "browser/engines/chromium/panel_page.h"

#include "browser/engines/chromium/chromium_page.h"
#include "common/messages.h"

#include <QDialog>
#include <QTimer>
#include <QWebEngineView>

const QString TPanelPage::BridgePrefix = QStringLiteral("QUORIN:");

TPanelPage::TPanelPage(const QUrl &serviceBase, QObject *parent)
    : QWebEnginePage(parent), m_serviceBase(serviceBase)
{
}

TPanelPage::TPanelPage(const QUrl &serviceBase, QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent), m_serviceBase(serviceBase)
{
}

QString TPanelPage::BridgeUrl(const QUrl &serviceBase, const QUrl &origin, const QString &message)
{
    if (!message.startsWith(BridgePrefix, Qt::CaseSensitive))
        return QString();
    const int defaultPort = serviceBase.scheme() == QLatin1String("https") ? 443 : 80;
    const bool sameOrigin = origin.scheme() == serviceBase.scheme() && origin.host() == serviceBase.host() &&
                            origin.port(defaultPort) == serviceBase.port(defaultPort);
    // An empty serviceBase has no host, so a panel made without Bridge never bridges.
    if (!sameOrigin || serviceBase.host().isEmpty())
        return QString();
    const QString url = message.mid(BridgePrefix.size());
    // A message that is just the prefix yields an empty but non-null address, so it still counts
    // as a bridge request.
    return url.isNull() ? QStringLiteral("") : url;
}

bool TPanelPage::Bridge(const QUrl &origin, const QString &message)
{
    const QString url = BridgeUrl(m_serviceBase, origin, message);
    if (url.isNull())
        return false;
    // The panel closes in answer: let the engine finish the dialog call first.
    QTimer::singleShot(0, this, [this, url] { emit OpenRequested(url); });
    return true;
}

void TPanelPage::javaScriptAlert(const QUrl &origin, const QString &message)
{
    if (!Bridge(origin, message))
        QWebEnginePage::javaScriptAlert(origin, message);
}

bool TPanelPage::javaScriptConfirm(const QUrl &origin, const QString &message)
{
    // A bridged confirm reports true to the script without any box being shown.
    return Bridge(origin, message) || QWebEnginePage::javaScriptConfirm(origin, message);
}

bool TPanelPage::javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                                  QString *result)
{
    return Bridge(origin, message) || QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
}

QWebEngineView *NewPanelWebView(QDialog *panel, QObject *mainWindow, const TPanelSource &source,
                                QWebEngineProfile *profile)
{
    auto *view = new QWebEngineView(panel);
    // Without Bridge the page gets an empty base, which BridgeUrl always refuses.
    const QUrl bridgeOrigin = source.Bridge ? QUrl(source.BaseUrl) : QUrl();
    auto *page = profile ? new TPanelPage(bridgeOrigin, profile, view) : new TPanelPage(bridgeOrigin, view);
    view->setPage(page);
    // The error page is replaced only for addresses starting with this text, so a failed page
    // outside the service keeps the engine's error page.
    const QString servicePages = QUrl(source.BaseUrl).toString(QUrl::FullyEncoded);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view, source, servicePages](bool ok) {
        if (!ok && !source.UnreachablePage.isEmpty() &&
            view->url().toString(QUrl::FullyEncoded).startsWith(servicePages))
            ReplaceErrorPage(view->page(), source.UnreachablePage);
    });
    QObject::connect(page, &TPanelPage::OpenRequested, panel, [panel, mainWindow](const QString &url) {
        PostMessage(mainWindow, WM_OPEN_URL, std::make_unique<QString>(url), 1); // 1: an IE-engine tab
        // This runs from the timer in Bridge, after the dialog call has returned to the engine.
        panel->accept();
    });
    view->load(QUrl(source.BaseUrl + source.Path));
    return view;
}
