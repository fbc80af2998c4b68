#include "browser/engines/ie/ie_dialog.h"

#include "browser/engines/ie/ie_compat.h"
#include "browser/engines/ie/ie_view.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebFrame>

namespace
{
const QSize kDefaultSize(640, 480);
constexpr int kMinSide = 100;

QString Caption(const QString &title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("网页对话框") : trimmed + QStringLiteral(" -- 网页对话框");
}
} // namespace

TIeDialogFeatures TIeDialogFeatures::Parse(const QString &features)
{
    TIeDialogFeatures parsed;
    int width = 0;
    int height = 0;
    int left = -1;
    int top = -1;
    static const QRegularExpression pair(QStringLiteral("([A-Za-z]+)\\s*[:=]\\s*([^;,]*)"));
    for (auto match = pair.globalMatch(features); match.hasNext();) {
        const auto item = match.next();
        const QString key = item.captured(1).toLower();
        const QString value = item.captured(2).trimmed().toLower();
        // Sizes are in pixels: "300px" or "300".
        static const QRegularExpression pixels(QStringLiteral("^(\\d{1,5})(px)?$"));
        const auto number = pixels.match(value);
        const int amount = number.hasMatch() ? number.captured(1).toInt() : -1;
        const bool yes =
            value == QLatin1String("yes") || value == QLatin1String("1") || value == QLatin1String("on");
        if (key == QLatin1String("dialogwidth"))
            width = amount;
        else if (key == QLatin1String("dialogheight"))
            height = amount;
        else if (key == QLatin1String("dialogleft"))
            left = amount;
        else if (key == QLatin1String("dialogtop"))
            top = amount;
        else if (key == QLatin1String("resizable"))
            parsed.Resizable = yes;
        else if (key == QLatin1String("scroll"))
            parsed.Scroll = yes;
    }
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    parsed.Size = QSize(width > 0 ? width : kDefaultSize.width(), height > 0 ? height : kDefaultSize.height())
                      .expandedTo(QSize(kMinSide, kMinSide))
                      .boundedTo(screen.size());
    if (left >= 0 && top >= 0) {
        parsed.HasPosition = true;
        parsed.Position =
            QPoint(qMin(left, screen.right() - kMinSide), qMin(top, screen.bottom() - kMinSide));
    }
    return parsed;
}

TIeDialog::TIeDialog(TIeView *opener, const QUrl &url, const QString &arguments, const QString &features)
    : QDialog(opener->window()), m_page(new TIeView(opener->IePage()->networkAccessManager(), this))
{
    const TIeDialogFeatures wanted = TIeDialogFeatures::Parse(features);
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
    // The dialog's page follows its opener's rules, and what it asks of the browser goes
    // where the opener's requests go.
    m_page->ShowsAddress = opener->ShowsAddress;
    m_page->WarnsBefore = opener->WarnsBefore;
    m_page->VisitedDespiteWarning = opener->VisitedDespiteWarning;
    m_page->NewWindowHandler = opener->NewWindowHandler;
    connect(m_page, &TIeEngine::DownloadRequested, opener, &TIeEngine::DownloadRequested);
    connect(m_page, &TIeEngine::StatusText, opener, &TIeEngine::StatusText);
    connect(m_page, &TIeEngine::TitleChanged, this,
            [this](const QString &title) { setWindowTitle(Caption(title)); });
    // window.close() in the page: it closes once the page's script has returned.
    connect(m_page, &TIeEngine::CloseRequested, this, &QDialog::accept, Qt::QueuedConnection);
    m_page->Compat()->SetDialogArguments(arguments);
    m_page->Load(url.toString(QUrl::FullyEncoded));
}

void TIeDialog::done(int result)
{
    m_returnValue = m_page
                        ->RunScript(QStringLiteral("(function(){try{var v=JSON.stringify(window.returnValue);"
                                                   "return v===undefined?'':v;}catch(e){return '';}})()"))
                        .toString();
    QDialog::done(result);
}

QString TIeDialog::RunModal(TIeView *opener, const QUrl &url, const QString &arguments,
                            const QString &features)
{
    QPointer<TIeDialog> dialog = new TIeDialog(opener, url, arguments, features);
    dialog->exec();
    // The opener's window may have gone with the dialog while it ran.
    if (!dialog)
        return QString();
    const QString answer = dialog->m_returnValue;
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
