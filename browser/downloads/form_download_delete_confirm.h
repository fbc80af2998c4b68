#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

// "下载文件删除确认": asks before a task is deleted, optionally with its file.
class TFormDownloadDeleteConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDownloadDeleteConfirm(QWidget *parent = nullptr);

    QCheckBox *bsSkinCheckRadioBoxDeleteFile;
    QPushButton *bsSkinButtonOk;
    QPushButton *bsSkinButtonCancel;
};
