/*
 * Opens a compatibility-engine page in a dialog owned by the opener's window, sized and placed
 * from the parsed feature string. The inner view shares the opener's session, id and network, so
 * its requests are handled like the opener's. Every close goes through done(), which reads
 * window.returnValue first. RunModal returns that value, while ShowModeless leaves the dialog to
 * delete itself.
 */
#include "browser/engines/ie/ie_dialog.h"

#include "browser/engines/ie/dialog_features.h"
#include "browser/engines/ie/ie_compat.h"
#include "browser/engines/ie/ie_view.h"

#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebFrame>

namespace
{
// A blank title gives only the fixed caption, and any other title is trimmed and placed before the
// suffix.
QString Caption(const QString &title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("网页对话框") : trimmed + QStringLiteral(" -- 网页对话框");
}
} // namespace

TIeDialog::TIeDialog(TIeView *opener, const QUrl &url, const QString &arguments, const QString &features)
    : QDialog(opener->window()), m_page(new TIeView(opener->Session(), opener->Id(),
                                                    opener->IePage()->networkAccessManager(), QSize(), this))
{
    const QScreen *screen = opener->screen();
    // With no screen, features are measured against a 1024x768 area at the origin.
    const TIeDialogFeatures wanted =
        TIeDialogFeatures::Parse(features, screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    setWindowTitle(Caption(QString()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    if (wanted.Resizable)
        resize(wanted.Size);
    else
        setFixedSize(wanted.Size);
    if (wanted.HasPosition)
        move(wanted.Position);
    if (!wanted.Scroll) {
        QWebFrame *frame = m_page->IePage()->mainFrame();
        frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
        frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    }
    // The dialog's page follows its opener's rules: what it asks of the browser goes where the
    // opener's requests go (its view id).
    connect(m_page, &TIeView::TitleChanged, this,
            [this](const QString &title) { setWindowTitle(Caption(title)); });
    // window.close() in the page: it closes once the page's script has returned.
    connect(m_page, &TIeView::CloseRequested, this, &QDialog::accept, Qt::QueuedConnection);
    // The arguments are set before Load is called, so they are in place when the page starts
    // loading.
    m_page->Compat()->SetDialogArguments(arguments);
    m_page->Load(url.toString(QUrl::FullyEncoded));
}

void TIeDialog::done(int result)
{
    // This runs for both accept (window.close) and reject (close button) while the page still
    // lives. An undefined value, or one that throws while being stringified, gives an empty
    // string.
    m_returnValue = m_page
                        ->RunScript(QStringLiteral("(function(){try{var v=JSON.stringify(window.returnValue);"
                                                   "return v===undefined?'':v;}catch(e){return '';}})()"))
                        .toString();
    QDialog::done(result);
}

QString TIeDialog::RunModal(TIeView *opener, const QUrl &url, const QString &arguments,
                            const QString &features)
{
    // The QPointer becomes null if the dialog is deleted during exec(), for example along with its
    // parent window.
    QPointer<TIeDialog> dialog = new TIeDialog(opener, url, arguments, features);
    dialog->exec();
    // The opener's window may have gone with the dialog while it ran.
    if (!dialog)
        return QString();
    const QString answer = dialog->m_returnValue;
    // A modal dialog is deleted here once its value is copied; only a modeless one uses
    // WA_DeleteOnClose.
    delete dialog;
    return answer;
}

void TIeDialog::ShowModeless(TIeView *opener, const QUrl &url, const QString &arguments,
                             const QString &features)
{
    auto *dialog = new TIeDialog(opener, url, arguments, features);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
