#pragma once

#include "setup/installation.h"
#include "setup/payload.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class TCommonThread;
class TLoadingImage;

// The setup window: a borderless window with a one-click install button. The payload is
// checked while "请稍候" shows; the install then runs on a worker and the window closes when
// the browser has been started. Closing the window while a worker runs stops the extraction
// and waits for the worker: the window closes once the work has stopped.
class TFormInstall : public QWidget
{
    Q_OBJECT
public:
    // `carrierFile` is the file that carries the payload (the setup program's own file).
    explicit TFormInstall(const QString &carrierFile, QWidget *parent = nullptr);
    ~TFormInstall() override;

    QString InstallFolder;
    QString BrowserExe;
    QString UninstallerExe;
    QString LicenseUrl;

    QLabel *ImageBackground;
    QToolButton *SpeedButtonMin;
    QToolButton *SpeedButtonClose;
    QLabel *LabelSetup;
    QLabel *LabelPrompt;
    QLabel *ImageLicense;
    QCheckBox *CheckBoxLicense;
    QLabel *LabelLicense;
    TLoadingImage *ImageLoading;
    QLabel *LabelAdvanced;
    QLabel *Label1;
    QLineEdit *EditPath;
    QToolButton *ImageSelPath;

    // Handlers (also reached by clicks on the labels).
    void LabelSetupClick();
    void LabelAdvancedClick();
    void ImageSelPathClick();
    void ImageLicenseClick();
    void LabelLicenseClick();
    // Sets the installation folder and the paths that follow from it.
    void SetInstallFolder(const QString &folder);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void StartWorker(std::function<void()> step);
    void InstallationStep();

    TPayload m_payload;
    std::unique_ptr<TInstallation> m_installation;
    QPointer<TCommonThread> m_worker; // the step now running, if any
    bool m_busy = false;              // until the step's message has been handled
    bool m_closeRequested = false;
};
