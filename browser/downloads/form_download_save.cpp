/*
 * Lays out the new-download dialog with fixed pixel geometry and checks the user's choice before
 * closing. The caller fills the address, name, folder and size. SetSize may be called again while
 * the dialog is open, and PlaceSize then right-aligns the size label and narrows the name box to
 * fit beside it. The download button runs its checks in order: name, folder, writability, path
 * length, use by another task, then an existing file. It stores the joined path and accepts only
 * when every check passes; on any failure it reports the problem, focuses the box to change and
 * leaves the dialog open.
 */
#include "browser/downloads/form_download_save.h"

#include "browser/downloads/new_download_task.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace
{

QLabel *Caption(const QString &text, int y, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->move(12, y);
    return label;
}

} // namespace

TFormDownloadSave::TFormDownloadSave(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("新建下载任务"));
    setFixedSize(452, 164);

    Caption(QStringLiteral("网址："), 16, this);
    bsSkinEditUrl = new QLineEdit(this);
    bsSkinEditUrl->setGeometry(72, 12, 368, 24);
    bsSkinEditUrl->setReadOnly(true);

    Caption(QStringLiteral("文件名："), 52, this);
    bsSkinEditFileName = new QLineEdit(this);
    bsSkinEditFileName->setGeometry(72, 48, 300, 24);
    LabelSize = new QLabel(this);
    LabelSize->move(380, 52);

    Caption(QStringLiteral("下载到："), 88, this);
    bsSkinEditPath = new QLineEdit(this);
    bsSkinEditPath->setGeometry(72, 84, 300, 24);
    bsSkinButtonBrowse = new QPushButton(QStringLiteral("浏览"), this);
    bsSkinButtonBrowse->setGeometry(378, 83, 62, 26);

    bsSkinButtonDownload = new QPushButton(QStringLiteral("下载"), this);
    bsSkinButtonDownload->setGeometry(284, 126, 75, 26);
    bsSkinButtonDownload->setDefault(true);
    bsSkinButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButtonCancel->setGeometry(365, 126, 75, 26);

    // All three boxes are watched, the read-only address included, so each gets the Ctrl+C and
    // Ctrl+A handling in eventFilter.
    for (QLineEdit *edit : {bsSkinEditUrl, bsSkinEditFileName, bsSkinEditPath})
        edit->installEventFilter(this);
    connect(bsSkinButtonBrowse, &QPushButton::clicked, this, &TFormDownloadSave::bsSkinButtonBrowseClick);
    connect(bsSkinButtonDownload, &QPushButton::clicked, this, &TFormDownloadSave::bsSkinButtonDownloadClick);
    connect(bsSkinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormDownloadSave::SetSize(qint64 size)
{
    // A size of zero or less clears the label instead of showing a size, and PlaceSize then widens
    // the name box into the freed space.
    LabelSize->setText(size > 0 ? FormatSize(size) : QString());
    PlaceSize();
}

// The size ends where the address box ends; the name box stops 6 pixels before it.
void TFormDownloadSave::PlaceSize()
{
    LabelSize->adjustSize();
    // Worked example: the address box spans x 72 with width 368, so right() is 439. A label 40
    // wide moves to x 400, and the name box becomes 400 - 6 - 72 = 322 wide.
    LabelSize->move(bsSkinEditUrl->geometry().right() + 1 - LabelSize->width(), LabelSize->y());
    bsSkinEditFileName->resize(LabelSize->x() - 6 - bsSkinEditFileName->x(), bsSkinEditFileName->height());
}

void TFormDownloadSave::showEvent(QShowEvent *event)
{
    PlaceSize();
    // The name box is refitted before the first paint. The dialog is then centred on the primary
    // screen's available area, and with no primary screen it keeps its default position.
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool TFormDownloadSave::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl. Ctrl+C copies the whole text, not just the
        // selection, and returning true stops the box from handling the key itself.
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_C) {
            QApplication::clipboard()->setText(edit->text());
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_A) {
            edit->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormDownloadSave::bsSkinButtonBrowseClick()
{
    const QString folder = BrowseForFolder(this, bsSkinEditPath->text());
    if (!folder.isEmpty())
        bsSkinEditPath->setText(folder);
}

void TFormDownloadSave::bsSkinButtonDownloadClick()
{
    const QString fileName = bsSkinEditFileName->text().trimmed();
    // The trimmed text is checked, so a name made only of spaces counts as empty.
    if (fileName.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入文件名！"));
        bsSkinEditFileName->setFocus();
        return;
    }
    const QString folder = bsSkinEditPath->text().trimmed();
    if (folder.isEmpty()) {
        ShowMessageBox(QStringLiteral("请选择下载地址！"));
        bsSkinEditPath->setFocus();
        return;
    }
    if (!FolderWritable(folder)) {
        ShowMessageBox(QStringLiteral("无法写入该文件夹，请选择其他下载地址！"));
        bsSkinEditPath->setFocus();
        return;
    }
    // A typed folder may lack its separator.
    const QString fullPath = WithTrailingSlash(folder) + fileName;
    // The check runs on the joined path, so a long folder can make even a short name fail.
    if (!TDownloadInfo::FitsFileName(fullPath)) {
        ShowMessageBox(QStringLiteral("文件路径太长！"));
        bsSkinEditFileName->setFocus();
        return;
    }
    // When TargetInUse is unset this check is skipped. A clash cannot be overridden: the name is
    // replaced with a free one, and the user must press download again.
    if (TargetInUse && TargetInUse(fullPath)) {
        ShowMessageBox(QStringLiteral("该文件正被其他下载任务使用，已改为新的文件名。"));
        bsSkinEditFileName->setText(FreeFileName(WithTrailingSlash(folder), fileName, TargetInUse));
        bsSkinEditFileName->setFocus();
        return;
    }
    // An existing file is overwritten only on an explicit yes. Any other answer swaps in a free
    // name, so report.pdf becomes report (1).pdf.
    if (QFileInfo::exists(fullPath) &&
        ShowMessageBox(QStringLiteral("文件“%1”已存在，要覆盖它吗？").arg(fileName),
                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
        bsSkinEditFileName->setText(FreeFileName(WithTrailingSlash(folder), fileName, TargetInUse));
        bsSkinEditFileName->setFocus();
        return;
    }
    // Until this line runs, FullPath stays empty, so a cancelled dialog yields an empty path.
    m_fullPath = fullPath;
    accept();
}
