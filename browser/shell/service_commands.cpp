// The online service as the main window uses it: the start-up sequence's hand-over, the
// configuration, the safety badge and the certification form.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/services/base_api.h"
#include "browser/services/domain_auth.h"
#include "browser/services/form_domain_add.h"
#include "browser/services/safety_indicator.h"
#include "browser/services/service_startup.h"
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "common/qrn_const.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>

void TFormMain::ConnectServiceCommands()
{
    DomainAuth = std::make_unique<TDomainAuth>();
    TFrameBrowser *f = FrameBrowser1;
    SafetyIndicator = new TSafetyIndicator(f->bsSkinPanelDangerWebsite, f->bsSkinPanelSafe, f->ImageSafe);
    connect(SafetyIndicator, &TSafetyIndicator::Clicked, this, &TFormMain::LabelSafeClick);
    LabelAd->setTextFormat(Qt::PlainText);
    LabelAd->setCursor(Qt::PointingHandCursor);
}

// Runs on the start-up worker after the data file is open.
void TFormMain::RunServiceSequence()
{
    const TServiceSettings settings = ReadServiceSettings();
    if (settings.BaseUrl.isEmpty())
        return;
    TServiceStartup startup(settings, Closing, InitDone, *DomainAuth, this);
    startup.OnToken = [this](std::shared_ptr<TToken> token) {
        std::atomic_store(&ServiceToken, std::move(token));
    };
    startup.OnFields = [this](const TServiceFields &fields) {
        ServiceHomeUrl = fields.ServiceHomeUrl;
        GameUrl = fields.GameUrl;
        FixedFavorites = fields.FixedFavorites;
        KernelDomains = fields.KernelDomains;
    };
    startup.Run();
}

void TFormMain::ApplyServiceConfig(const QString &configText)
{
    if (Closing)
        return;
    const QJsonObject config = QJsonDocument::fromJson(configText.toUtf8()).object();
    const QJsonObject advert =
        QJsonDocument::fromJson(config.value(QStringLiteral("2")).toString().toUtf8()).object();
    LabelAd->setText(advert.value(QStringLiteral("name")).toString());
    LabelAd->setToolTip(advert.value(QStringLiteral("url")).toString());
    LabelAd->setFixedWidth(LabelAd->fontMetrics().horizontalAdvance(LabelAd->text()));
    if (DomainKernel)
        DomainKernel->AddServiceDomains(KernelDomains);
    AddressBar->SetHotWord(config.value(QStringLiteral("4")).toString(),
                           config.value(QStringLiteral("6")).toString());
    if (m_config->HomePage.isEmpty() && CommandLineUrl.isEmpty())
        OpenInNewTab(ServiceHomeUrl, KernelChromium);
}

int TFormMain::SafetyOf(const QString &url) const
{
    return DomainAuth->Lookup(url);
}

// The badge follows the current tab only: a page loading behind it never shows its badge.
void TFormMain::UpdateSafetyIndicator(TBrowserTab *tab)
{
    if (tab && tab != CurrentTab())
        return;
    const TEngine *engine = tab ? VisibleEngine(tab) : nullptr;
    QString name;
    const int code = engine ? DomainAuth->Lookup(engine->Address(), &name) : int(TDomainAuth::Unknown);
    SafetyIndicator->Show(code, name);
}

void TFormMain::LabelSafeClick()
{
    TFormDomainAdd dialog(std::atomic_load(&ServiceToken), ReadServiceSettings(), this);
    dialog.exec();
}
