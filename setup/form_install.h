#pragma once

#include "setup/installation.h"
#include "setup/payload.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <memory>

class TLoadingImage;

// The setup window: a borderless window with a one-click install button. The payload is
// checked while "请稍候" shows; the install then runs on a worker and the window closes when
// the browser has been started.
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
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void InstallationStep();

    std::shared_ptr<TPayload> m_payload;
    std::shared_ptr<TInstallation> m_installation;
};
