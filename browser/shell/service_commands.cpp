// The online service as the main window uses it: the start-up sequence's hand-over, the
// configuration, the safety badge and the certification form.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/services/base_api.h"
#include "browser/services/domain_auth.h"
#include "browser/services/form_about.h"
#include "browser/services/form_courier.h"
#include "browser/services/form_domain_add.h"
#include "browser/services/form_manage_software.h"
#include "browser/services/form_net_bank.h"
#include "browser/services/handwriting_tool.h"
#include "browser/services/safety_indicator.h"
#include "browser/services/service_startup.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/browser_menu.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/qrn_const.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QTextCodec>
#include <QToolButton>

namespace
{
// Runs a function when its widget is clicked with the left button.
class TClickWatch : public QObject
{
public:
    // Parenting the watcher to the widget ties its lifetime to the widget, so callers create it
    // with new and never delete it.
    TClickWatch(QWidget *widget, std::function<void()> onClick)
        : QObject(widget), m_onClick(std::move(onClick))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the left button's release fires the action and is used up. The press, and releases
        // of other buttons, still reach the widget.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// The product's forum account, percent-encoded in the GBK code page as the forum expects.
QString TiebaUrl()
{
    // The account name is converted to GBK bytes before percent-encoding, so each non-ASCII
    // character becomes a pair of %XX escapes rather than the UTF-8 bytes.
    const QByteArray account = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("lumetta浏览器"));
    return QStringLiteral("https://tieba.baidu.com/home/main?un=") +
           QString::fromLatin1(account.toPercentEncoding()) + QStringLiteral("&fr=index");
}

// A toolbar button's top-left corner on the screen: where its panels open from.
QPoint ScreenPosition(const QWidget *button)
{
    return button->mapToGlobal(QPoint(0, 0));
}
} // namespace

// Creates the domain lookup before anything can ask for a safety code. It then wires the badge,
// the advert label, the service buttons and the menu items to their handlers. The advert opens
// whatever address its tooltip holds at click time, and ApplyServiceConfig fills that tooltip.
void TFormMain::ConnectServiceCommands()
{
    DomainAuth = std::make_unique<TDomainAuth>();
    TFrameBrowser *f = FrameBrowser1;
    // The indicator drives the frame's danger panel, safe panel and image, and a click on it opens
    // the certification form through LabelSafeClick.
    SafetyIndicator = new TSafetyIndicator(f->bsSkinPanelDangerWebsite, f->bsSkinPanelSafe, f->ImageSafe);
    connect(SafetyIndicator, &TSafetyIndicator::Clicked, this, &TFormMain::LabelSafeClick);
    // With plain text, the advert name from the service is never read as rich text.
    LabelAd->setTextFormat(Qt::PlainText);
    LabelAd->setCursor(Qt::PointingHandCursor);
    new TClickWatch(LabelAd, [this] { OpenInNewTab(LabelAd->toolTip(), KernelChromium); });

    connect(f->SpeedButtonCourier, &QToolButton::clicked, this, &TFormMain::SpeedButtonCourierClick);
    connect(f->SpeedButtonNetBank, &QToolButton::clicked, this, &TFormMain::SpeedButtonNetBankClick);
    connect(f->bsSkinSpeedButtonManageSoftware, &QToolButton::clicked, this,
            &TFormMain::bsSkinSpeedButtonManageSoftwareClick);
    // GameUrl is read when the button is clicked, so it is the value OnFields stored last.
    connect(f->SpeedButtonGame, &QToolButton::clicked, this,
            [this] { OpenInNewTab(GameUrl, KernelChromium); });
    connect(f->SpeedButtonWrite, &QToolButton::clicked, this, &TFormMain::SpeedButtonWriteClick);
    TBrowserMenu *menu = bsSkinPopupMenuBrowser1;
    connect(menu->NPopOfficialWebsite, &QAction::triggered, this, [this] {
        OpenInNewTab(ServiceBaseUrl() + QStringLiteral("home/index.php?s=/Index/down1"), KernelChromium);
    });
    connect(menu->NPopTieba, &QAction::triggered, this, [this] { OpenInNewTab(TiebaUrl(), KernelChromium); });
    connect(menu->NPopAbout, &QAction::triggered, this, &TFormMain::AboutClick);
}

// Runs on the start-up worker after the data file is open.
void TFormMain::RunServiceSequence()
{
    const TServiceSettings settings = ReadServiceSettings();
    // Without a base address the whole service sequence is skipped, and the token and fields stay
    // as they were.
    if (settings.BaseUrl.isEmpty())
        return;
    TServiceStartup startup(settings, Closing, InitDone, *DomainAuth, this);
    startup.OnToken = [this](std::shared_ptr<TToken> token) {
        // The token is stored atomically because this runs on the start-up worker, while
        // LabelSafeClick reads it on the window's side with atomic_load.
        std::atomic_store(&ServiceToken, std::move(token));
    };
    startup.OnFields = [this](const TServiceFields &fields) {
        // ApplyServiceConfig and ShowServiceHomePage later read these fields: KernelDomains and
        // ServiceHomeUrl.
        ServiceHomeUrl = fields.ServiceHomeUrl;
        GameUrl = fields.GameUrl;
        FixedFavorites = fields.FixedFavorites;
        KernelDomains = fields.KernelDomains;
    };
    startup.Run();
}

// Once per address: a plain http:// service on another computer can have its answers changed.
void TFormMain::WarnOfExposedService()
{
    // The notices file under the product data folder is passed along with the address. An empty
    // result means no box is shown.
    const QString notice =
        TakeServiceAddressNotice(ServiceBaseUrl(), ProductDataFolder + QStringLiteral("notices.ini"));
    if (!notice.isEmpty())
        ShowMessageBox(notice, MB_OK | MB_ICONWARNING);
}

// The configuration is a JSON object. Key "2" holds the advert as nested JSON text with name and
// url, and keys "4" and "6" go to the address bar. Malformed or missing parts parse to empty
// objects and empty strings, so a bad configuration leaves an empty advert label instead of
// failing.
void TFormMain::ApplyServiceConfig(const QString &configText)
{
    // Once the window is closing, the configuration is dropped and no widget is touched.
    if (Closing)
        return;
    const QJsonObject config = QJsonDocument::fromJson(configText.toUtf8()).object();
    const QJsonObject advert =
        QJsonDocument::fromJson(config.value(QStringLiteral("2")).toString().toUtf8()).object();
    LabelAd->setText(advert.value(QStringLiteral("name")).toString());
    LabelAd->setToolTip(advert.value(QStringLiteral("url")).toString());
    // The label is sized exactly to its text, so an empty name gives a zero-width label.
    LabelAd->setFixedWidth(LabelAd->fontMetrics().horizontalAdvance(LabelAd->text()));
    // Without a domain kernel, the service domains that OnFields stored are not added here.
    if (DomainKernel)
        DomainKernel->AddServiceDomains(KernelDomains);
    AddressBar->SetHotWord(config.value(QStringLiteral("4")).toString(),
                           config.value(QStringLiteral("6")).toString());
    // The service home page is shown only when the user set no home page and no address came on
    // the command line.
    if (m_config->HomePage.isEmpty() && CommandLineUrl.isEmpty())
        ShowServiceHomePage();
}

void TFormMain::ShowServiceHomePage()
{
    // A service home that is the start page itself would change nothing, so nothing happens.
    if (ServiceHomeUrl == QLatin1String(StartPageAddress))
        return;
    TBrowserTab *tab = CurrentTab();
    const TEngine *engine = tab ? VisibleEngine(tab) : nullptr;
    // The home page replaces the current page only when that page is still the start page and the
    // user is not typing in the address bar. Otherwise it opens in a new tab, so neither a page
    // nor typed text is lost.
    if (engine && engine->Address() == QLatin1String(StartPageAddress) && !AddressBar->IsEditing())
        NavigateCurrentTab(ServiceHomeUrl);
    else
        OpenInNewTab(ServiceHomeUrl, KernelChromium);
}

int TFormMain::SafetyOf(const QString &url) const
{
    return DomainAuth->Lookup(url);
}

// The badge follows the current tab only: a page loading behind it never shows its badge.
void TFormMain::UpdateSafetyIndicator(TBrowserTab *tab)
{
    // A null tab passes this check and sets the badge to Unknown with an empty name.
    if (tab && tab != CurrentTab())
        return;
    const TEngine *engine = tab ? VisibleEngine(tab) : nullptr;
    QString name;
    const int code = engine ? DomainAuth->Lookup(engine->Address(), &name) : int(TDomainAuth::Unknown);
    SafetyIndicator->Show(code, name);
}

void TFormMain::LabelSafeClick()
{
    // The form gets the token loaded atomically, to pair with the worker's atomic_store, and
    // settings read afresh.
    TFormDomainAdd dialog(std::atomic_load(&ServiceToken), ReadServiceSettings(), this);
    dialog.exec();
}

void TFormMain::SpeedButtonCourierClick()
{
    const QToolButton *button = FrameBrowser1->SpeedButtonCourier;
    TFormCourier panel(this, ServiceBaseUrl(), this);
    const QPoint p = ScreenPosition(button);
    // The courier panel opens to the left of the button, 25 pixels below its top. For a button at
    // x=900 and 30 wide, with a panel 300 wide, the panel goes to x = 900 - 30 - 300 = 570.
    panel.move(p.x() - button->width() - panel.width(), p.y() + 25);
    panel.exec();
}

void TFormMain::SpeedButtonNetBankClick()
{
    TFormNetBank panel(this, ServiceBaseUrl(), this);
    const QPoint p = ScreenPosition(FrameBrowser1->SpeedButtonNetBank);
    // Here the panel's right edge sits on the button's left edge: a button at x=900 and a panel
    // 300 wide give x=600.
    panel.move(p.x() - panel.width(), p.y() + 25);
    panel.exec();
}

void TFormMain::bsSkinSpeedButtonManageSoftwareClick()
{
    // Without a download queue the software manager is not opened, since it takes the queue by
    // reference.
    if (!DownloadQueue)
        return;
    TFormManageSoftware market(this, *DownloadQueue, ServiceBaseUrl(), this);
    market.exec();
}

void TFormMain::SpeedButtonWriteClick()
{
    const QToolButton *button = FrameBrowser1->SpeedButtonWrite;
    const QPoint p = ScreenPosition(button);
    auto *tool = new THandwritingTool(this);
    // The tool is 489 by 419 pixels, with its right edge on the button's right edge and its top 25
    // pixels below the button. Only a failed Start deletes it here.
    if (!tool->Start(ProgramFolder + QStringLiteral("tools/"),
                     QRect(p.x() + button->width() - 489, p.y() + 25, 489, 419)))
        delete tool;
}

void TFormMain::AboutClick()
{
    // The dialog gets the logo as a QPixmap value taken from the frame's label.
    TFormAbout dialog(this, ServiceBaseUrl(), FrameBrowser1->ImageLogo->pixmap(Qt::ReturnByValue), this);
    dialog.exec();
}
