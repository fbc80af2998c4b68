/*
 * Builds the fixed-size confirmation shown before a download task is deleted. It holds a question,
 * a check box for also deleting the downloaded file, and OK and Cancel buttons wired to accept and
 * reject. After the dialog is accepted, the caller reads the check box to learn whether the file
 * goes too.
 */
#include "browser/downloads/form_download_delete_confirm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TFormDownloadDeleteConfirm::TFormDownloadDeleteConfirm(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("下载文件删除确认"));
    setFixedSize(320, 128);

    auto *text = new QLabel(QStringLiteral("确定要删除选择的下载任务吗？"), this);
    text->move(24, 20);
    bsSkinCheckRadioBoxDeleteFile = new QCheckBox(QStringLiteral("同时删除下载的文件"), this);
    bsSkinCheckRadioBoxDeleteFile->move(24, 52);
    // Unchecked at the start, so the file is kept unless the user ticks the box.
    bsSkinCheckRadioBoxDeleteFile->setChecked(false);

    bsSkinButtonOk = new QPushButton(QStringLiteral("确定"), this);
    bsSkinButtonOk->setGeometry(152, 90, 75, 26);
    bsSkinButtonOk->setDefault(true);
    bsSkinButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButtonCancel->setGeometry(233, 90, 75, 26);

    connect(bsSkinButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bsSkinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}
