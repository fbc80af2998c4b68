#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "新建下载任务": where a requested file is saved. The caller fills the boxes and the size
// label; after OK, FullPath() is the chosen folder followed by the file name. A folder that
// cannot be written to is refused; an existing file is overwritten only when the user says so,
// and a file another task downloads into never: a free name is proposed instead.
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
    // Shows the file's size (nothing when 0), also once the dialog is open.
    void SetSize(qint64 size);
    // Whether another task downloads into the path; set by the caller.
    std::function<bool(const QString &path)> TargetInUse;

    void bsSkinButtonBrowseClick();
    void bsSkinButtonDownloadClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceSize();

    QString m_fullPath;
};
