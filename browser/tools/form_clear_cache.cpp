/*
 * A dialog for clearing browsing traces: check boxes pick the kinds, and the clear button copies
 * them into a TTraceChoice and starts a worker thread that runs CleanTraces with the targets given
 * at construction and a stop flag shared through a shared_ptr. When CleanTraces returns true, the
 * worker posts WM_CLEAR_DONE, and customEvent shows the prompt panel, re-enables the controls and
 * accepts. m_done turns false when a clean starts and true only when that message arrives; closing
 * in between asks first and, on Yes, stops the worker and waits for it.
 */
#include "browser/tools/form_clear_cache.h"

#include "browser/store/config.h"
#include "common/common_thread.h"
#include "common/message_box.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormClearCache::TFormClearCache(QWidget *parent, TConfig &config, TTraceTargets targets)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      m_config(config), m_targets(std::move(targets))
{
    setObjectName(QStringLiteral("FormClearCache"));
    setWindowTitle(QStringLiteral("清理上网痕迹"));
    setFixedSize(400, 257);

    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    PanelControl->setGeometry(16, 12, 368, 170);
    auto *boxes = new QVBoxLayout(PanelControl);
    const auto box = [this, boxes](const char *name, const QString &caption, bool checked) {
        auto *check = new QCheckBox(caption, PanelControl);
        check->setObjectName(QLatin1String(name));
        check->setChecked(checked);
        boxes->addWidget(check);
        return check;
    };
    bsSkinCheckRadioBoxBrowserPage =
        box("bsSkinCheckRadioBoxBrowserPage", QStringLiteral("浏览全部历史（包含历史、网页回收站）"), true);
    bsSkinCheckRadioBoxDownloadLog =
        box("bsSkinCheckRadioBoxDownloadLog", QStringLiteral("下载全部记录"), true);
    bsSkinCheckRadioBoxCache =
        box("bsSkinCheckRadioBoxCache", QStringLiteral("浏览器缓存的图片和文件"), true);
    bsSkinCheckRadioBoxAddressHistory =
        box("bsSkinCheckRadioBoxAddressHistory", QStringLiteral("地址栏下拉全部列表"), true);
    bsSkinCheckRadioBoxCookie =
        box("bsSkinCheckRadioBoxCookie", QStringLiteral("Cookies和其他网站数据（建议不清理）"), false);
    // The box starts checked only when setting 14 holds exactly "1".
    bsSkinCheckRadioBoxExitClearCache =
        box("bsSkinCheckRadioBoxExitClearCache", QStringLiteral("退出浏览器时全部清理勾选痕迹"),
            m_config.ReadSetting(14) == QLatin1String("1"));
    // Stored the moment it changes, so no way of leaving the box loses the choice.
    connect(bsSkinCheckRadioBoxExitClearCache, &QCheckBox::toggled, this, [this](bool checked) {
        m_config.WriteSetting(14, checked ? QStringLiteral("1") : QStringLiteral("0"));
        m_config.ClearTracesOnExit = checked;
    });

    PanelLoading = new QWidget(this);
    PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
    PanelLoading->setGeometry(16, 186, 220, 56);
    auto *loading = new QHBoxLayout(PanelLoading);
    auto *ImageLoading = new QProgressBar(PanelLoading);
    ImageLoading->setObjectName(QStringLiteral("ImageLoading"));
    ImageLoading->setRange(0, 0); // keeps moving while the worker runs
    ImageLoading->setTextVisible(false);
    ImageLoading->setFixedWidth(48);
    loading->addWidget(ImageLoading);
    loading->addWidget(new QLabel(QStringLiteral("正在清理，请稍候..."), PanelLoading));
    PanelLoading->hide();

    bsSkinButtonClear = new QPushButton(QStringLiteral("立即清理"), this);
    bsSkinButtonClear->setObjectName(QStringLiteral("bsSkinButtonClear"));
    // The clear button is the default, so Enter starts a clean; the close button is kept from
    // becoming the default.
    bsSkinButtonClear->setDefault(true);
    bsSkinButtonClear->setGeometry(236, 214, 72, 27);
    bsSkinButtonClose1 = new QPushButton(QStringLiteral("关闭"), this);
    bsSkinButtonClose1->setObjectName(QStringLiteral("bsSkinButtonClose1"));
    bsSkinButtonClose1->setAutoDefault(false);
    bsSkinButtonClose1->setGeometry(314, 214, 72, 27);
    connect(bsSkinButtonClear, &QPushButton::clicked, this, &TFormClearCache::bsSkinButtonClearClick);
    // reject is overridden, so this button goes through FormCloseQuery before the dialog closes.
    connect(bsSkinButtonClose1, &QPushButton::clicked, this, &QDialog::reject);

    bsSkinPanelPrompt = new QWidget(this);
    bsSkinPanelPrompt->setObjectName(QStringLiteral("bsSkinPanelPrompt"));
    bsSkinPanelPrompt->setAutoFillBackground(true);
    // Taking rect() after setFixedSize, the prompt covers the whole 400 × 257 window once shown;
    // being raised, it lies over every other control.
    bsSkinPanelPrompt->setGeometry(rect());
    auto *prompt = new QVBoxLayout(bsSkinPanelPrompt);
    prompt->addWidget(new QLabel(QStringLiteral("缓存清理完成！"), bsSkinPanelPrompt), 1, Qt::AlignCenter);
    auto *promptClose = new QPushButton(QStringLiteral("关闭"), bsSkinPanelPrompt);
    prompt->addWidget(promptClose, 0, Qt::AlignRight);
    connect(promptClose, &QPushButton::clicked, this, &QDialog::accept);
    bsSkinPanelPrompt->raise();
    bsSkinPanelPrompt->hide();
}

TFormClearCache::~TFormClearCache()
{
    // Runs even when no clean was started; then only the flag is set, since m_worker is null.
    StopWorker();
}

void TFormClearCache::bsSkinButtonClearClick()
{
    // A clean is already running. The button is disabled then, but a direct call is ignored too.
    if (!m_done)
        return;
    TTraceChoice choice;
    choice.BrowserPage = bsSkinCheckRadioBoxBrowserPage->isChecked();
    choice.DownloadLog = bsSkinCheckRadioBoxDownloadLog->isChecked();
    choice.Cache = bsSkinCheckRadioBoxCache->isChecked();
    choice.AddressHistory = bsSkinCheckRadioBoxAddressHistory->isChecked();
    choice.Cookie = bsSkinCheckRadioBoxCookie->isChecked();
    *m_stopRequested = false;
    auto *worker = new TCommonThread;
    worker->Synchronized = false;
    worker->RunCount = 1;
    // The stop flag travels with the worker; the dialog is told only while nobody stopped it,
    // and a dialog that goes away waits for the worker first.
    worker->SetMethod([choice, targets = m_targets, stop = m_stopRequested, dialog = this] {
        if (CleanTraces(choice, targets, *stop))
            PostMessage(dialog, WM_CLEAR_DONE);
    });
    // m_worker is a QPointer, so it reads null once the thread object is destroyed, and StopWorker
    // then skips Stop and wait.
    m_worker = worker;
    m_done = false;
    PanelLoading->show();
    SetControlsEnabled(false);
    worker->start();
}

void TFormClearCache::SetControlsEnabled(bool enabled)
{
    PanelControl->setEnabled(enabled);
    bsSkinButtonClear->setEnabled(enabled);
}

void TFormClearCache::customEvent(QEvent *event)
{
    // Other custom events go on to QDialog.
    if (event->type() != QEvent::Type(WM_CLEAR_DONE)) {
        QDialog::customEvent(event);
        return;
    }
    bsSkinPanelPrompt->show();
    // With m_done true, FormCloseQuery no longer asks before the dialog closes.
    m_done = true;
    PanelLoading->hide();
    SetControlsEnabled(true);
    accept();
}

void TFormClearCache::StopWorker()
{
    *m_stopRequested = true;
    if (m_worker) {
        m_worker->Stop();
        // The step under way ends at its next check (before each step and each file).
        m_worker->wait();
    }
}

bool TFormClearCache::FormCloseQuery()
{
    // Nothing is running, so the dialog closes without asking.
    if (m_done)
        return true;
    // Any answer but Yes keeps the dialog open and leaves the worker running.
    if (ShowMessageBox(QStringLiteral("清理未完成，确定要停止吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Blocks the interface until the worker has ended.
    StopWorker();
    return true;
}

// The window's close button, Esc and "关闭" all end here.
void TFormClearCache::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}
