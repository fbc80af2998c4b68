#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class TChromiumProfile;
class TDownloadQueue;

// "软件市场": the service's software market. Its downloads go to the browser's own download
// manager (message 2038), never twice for one address.
class TFormManageSoftware : public QDialog
{
    Q_OBJECT
public:
    TFormManageSoftware(QObject *mainWindow, TDownloadQueue &queue, const QString &baseUrl, QWidget *parent);
    ~TFormManageSoftware() override;

    QWidget *PanelTitle;
    QLabel *LabelTitle;
    QPushButton *bsSkinButtonSubmit;
    QToolButton *bsSkinSpeedButtonClose;
    QWidget *crm;

    void crmBeforeDownload(const QString &url, const QString &fileName, qint64 totalSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_mainWindow;
    TDownloadQueue &m_queue;
    TChromiumProfile *m_profile; // its own (null without the Chromium engine), so the main window's download
                                 // handler stays out
};
