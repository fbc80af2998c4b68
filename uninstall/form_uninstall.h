#pragma once

#include "uninstall/removal.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>

class TCommonThread;
class TLoadingImage;

// The uninstaller's window: one button that removes the installation this program belongs to.
// Once the removal has begun it is finished: closing the window then waits for it.
class TFormUninstall : public QWidget
{
    Q_OBJECT
public:
    // `programFolder` is the folder of the uninstaller's own file, the installation folder.
    explicit TFormUninstall(const QString &programFolder, QWidget *parent = nullptr);
    ~TFormUninstall() override;

    QLabel *ImageBakcground;
    QLabel *LabelPrompt;
    TLoadingImage *ImageLoading;
    QToolButton *SpeedButtonUnInstall;
    QToolButton *SpeedButtonClose;

    void SpeedButtonUnInstallClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<TRemoval> m_removal;
    QPointer<TCommonThread> m_worker; // the removal step while it runs
    bool m_removing = false;          // until the removal step's message has been handled
};
