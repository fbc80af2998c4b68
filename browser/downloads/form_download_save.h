#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "新建下载任务": where a requested file is saved. The caller fills the boxes and the size
// label; after OK, FullPath() is the chosen folder followed by the file name.
class TFormDownloadSave : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDownloadSave(QWidget *parent = nullptr);

    QLineEdit *bsSkinEditUrl;
    QLineEdit *bsSkinEditFileName;
    QLabel *LabelSize;
    QLineEdit *bsSkinEditPath;
    QPushButton *bsSkinButtonBrowse;
    QPushButton *bsSkinButtonDownload;
    QPushButton *bsSkinButtonCancel;

    QString FullPath() const { return m_fullPath; }

    void bsSkinButtonBrowseClick();
    void bsSkinButtonDownloadClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_fullPath;
};
