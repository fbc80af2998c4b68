#pragma once

#include "browser/tools/trace_cleaner.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TCommonThread;
class TConfig;

// "清理上网痕迹": the user picks the traces; a worker clears them while the dialog waits,
// and the dialog closes when it is done (message 2031) or when the user stops it.
class TFormClearCache : public QDialog
{
    Q_OBJECT
public:
    TFormClearCache(QWidget *parent, TConfig &config, TTraceTargets targets);
    ~TFormClearCache() override;

    QWidget *PanelControl;
    QCheckBox *bsSkinCheckRadioBoxBrowserPage;
    QCheckBox *bsSkinCheckRadioBoxDownloadLog;
    QCheckBox *bsSkinCheckRadioBoxCache;
    QCheckBox *bsSkinCheckRadioBoxAddressHistory;
    QCheckBox *bsSkinCheckRadioBoxCookie;
    QCheckBox *bsSkinCheckRadioBoxExitClearCache;
    QPushButton *bsSkinButtonClear;
    QPushButton *bsSkinButtonClose1;
    QWidget *PanelLoading;
    QWidget *bsSkinPanelPrompt;

    bool Done() const { return m_done; }
    void bsSkinButtonClearClick();

protected:
    void customEvent(QEvent *event) override;
    void reject() override;

private:
    // Asks before a running clean is stopped; true when the dialog may close.
    bool FormCloseQuery();
    void StopWorker();
    void SetControlsEnabled(bool enabled);

    TConfig &m_config;
    const TTraceTargets m_targets;
    // The worker may still run a step after the dialog has answered a stop; it owns a share.
    std::shared_ptr<std::atomic<bool>> m_stopRequested = std::make_shared<std::atomic<bool>>(false);
    bool m_done = true;
    QPointer<TCommonThread> m_worker;
};
