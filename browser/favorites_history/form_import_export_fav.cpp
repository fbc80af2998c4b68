/*
 * Dialog for exporting favorites to HTML files and importing them from HTML files or other
 * browsers' profiles. Open reuses one window, tracked by a guarded global pointer. Imports go
 * through the owned TFavoritesImport: StartImport disables the action buttons and shows the
 * progress bar and a cancel button, and the Progress and Writing signals update them.
 * ImportFinished restores the idle state and reports the outcome. Closing during an import is
 * deferred: the window hides, cancels reading and closes itself when Finished arrives.
 */
#include "browser/favorites_history/form_import_export_fav.h"

#include "common/message_box.h"
#include "common/messages.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace
{

const QString kBookmarkFilter = QStringLiteral("*.htm;*.html (*.htm *.html)");
const QString kImportFailed = QStringLiteral("收藏夹导入失败！");

// Becomes null once the window is deleted, which WA_DeleteOnClose does on close, so Open then
// creates a fresh window.
QPointer<TFormImportExportFav> g_openWindow;

QPushButton *MakeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TFormImportExportFav *TFormImportExportFav::Open(QObject *mainWindow, TFavorites &favorites, QWidget *parent)
{
    if (!g_openWindow) {
        g_openWindow = new TFormImportExportFav(mainWindow, favorites, parent);
        g_openWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Reopening clears a pending deferred close, so a window hidden while its import finishes is
    // shown again and stays open when the result arrives.
    g_openWindow->m_closeWhenDone = false;
    g_openWindow->show();
    g_openWindow->raise();
    g_openWindow->activateWindow();
    return g_openWindow;
}

QString TFormImportExportFav::StartFolder()
{
    // Tries a writable Documents folder first, then Downloads; the first one that exists wins, and
    // the home directory is the fallback.
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

TFormImportExportFav::TFormImportExportFav(QObject *mainWindow, TFavorites &favorites, QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_favorites(favorites), m_import(favorites),
      ButtonExport(MakeButton("ButtonExport", QStringLiteral("导出至HTML文件"), this)),
      ButtonExportOthers(
          MakeButton("ButtonExportOthers", QStringLiteral("导出为其他浏览器可读的文件"), this)),
      ButtonImport(MakeButton("ButtonImport", QStringLiteral("从HTML文件导入"), this)),
      ButtonImportBrowser(MakeButton("ButtonImportBrowser", QStringLiteral("从其他浏览器导入"), this)),
      ProgressImport(new QProgressBar(this)),
      ButtonCancel(MakeButton("ButtonCancel", QStringLiteral("取消"), this)), LabelStatus(new QLabel(this))
{
    setWindowTitle(QStringLiteral("导入/导出收藏夹"));
    // Room for the four buttons and the progress row.
    setFixedSize(299, 280);
    ProgressImport->setObjectName(QStringLiteral("ProgressImport"));
    ProgressImport->setRange(0, 100);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    // Plain text, so status messages are shown literally rather than parsed as rich text.
    LabelStatus->setTextFormat(Qt::PlainText);
    // The "#" target is never followed; activating the link only triggers LabelManageClick.
    auto *labelManage = new QLabel(QStringLiteral("<a href=\"#\">整理收藏夹</a>"), this);
    labelManage->setObjectName(QStringLiteral("LabelManage"));

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressImport, 1);
    progressRow->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ButtonExport);
    layout->addWidget(ButtonExportOthers);
    layout->addWidget(ButtonImport);
    layout->addWidget(ButtonImportBrowser);
    layout->addLayout(progressRow);
    layout->addWidget(LabelStatus);
    layout->addStretch();
    layout->addWidget(labelManage, 0, Qt::AlignRight);
    // Starts idle, with the progress bar and cancel button hidden.
    SetImporting(false);

    connect(ButtonExport, &QPushButton::clicked, this, [this] { ButtonExportClick(ExportFavs); });
    connect(ButtonExportOthers, &QPushButton::clicked, this,
            [this] { ButtonExportClick(ExportFavsForOtherBrowsers); });
    connect(ButtonImport, &QPushButton::clicked, this, &TFormImportExportFav::ButtonImportClick);
    connect(ButtonImportBrowser, &QPushButton::clicked, this,
            &TFormImportExportFav::ButtonImportBrowserClick);
    // Cancel goes straight to the import object; the dialog learns the outcome only through
    // Finished, with cancelled set.
    connect(ButtonCancel, &QPushButton::clicked, &m_import, &TFavoritesImport::Cancel);
    connect(labelManage, &QLabel::linkActivated, this, &TFormImportExportFav::LabelManageClick);
    connect(&m_import, &TFavoritesImport::Progress, ProgressImport, &QProgressBar::setValue);
    connect(&m_import, &TFavoritesImport::Writing, this, [this] {
        // Disabled because, once writing has begun, Cancel no longer stops the import.
        ButtonCancel->setEnabled(false);
        LabelStatus->setText(QStringLiteral("正在写入收藏夹..."));
    });
    connect(&m_import, &TFavoritesImport::Finished, this, &TFormImportExportFav::ImportFinished);
}

// Closing while importing stops the reading, and nothing is written; a write already begun
// completes and the favorites bar is rebuilt before the hidden window goes.
bool TFormImportExportFav::CloseWhenImportEnds()
{
    // Returns false when no import runs, which lets the caller close normally.
    if (!m_import.IsRunning())
        return false;
    m_import.Cancel();
    m_closeWhenDone = true;
    // Hiding instead of closing keeps the dialog and m_import alive until Finished. ImportFinished
    // then calls close again, and that close goes through because m_running was cleared just
    // before Finished was emitted.
    hide();
    return true;
}

void TFormImportExportFav::closeEvent(QCloseEvent *event)
{
    if (CloseWhenImportEnds())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Overridden as well because Escape goes through reject, not closeEvent.
void TFormImportExportFav::reject()
{
    if (!CloseWhenImportEnds())
        QDialog::reject();
}

void TFormImportExportFav::ButtonExportClick(TExporter exporter)
{
    // setDefaultSuffix appends ".html" when the typed name has no suffix.
    QFileDialog dialog(this, QString(), StartFolder(), kBookmarkFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ExportTo(dialog.selectedFiles().constFirst(), exporter);
}

void TFormImportExportFav::ExportTo(const QString &fileName, TExporter exporter)
{
    if (!exporter(m_favorites, fileName)) {
        ShowMessageBox(QStringLiteral("收藏夹导出失败！"), MB_ICONWARNING);
        return;
    }
    ShowMessageBox(QStringLiteral("收藏夹导出成功！"), MB_ICONINFORMATION);
    // The window closes only after a successful export; after a failure it stays open for another
    // try.
    close();
}

void TFormImportExportFav::ButtonImportClick()
{
    QFileDialog dialog(this, QString(), StartFolder(), kBookmarkFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ImportFrom(dialog.selectedFiles().constFirst());
}

void TFormImportExportFav::ImportFrom(const QString &fileName)
{
    StartImport([fileName](const TImportProgress &progress) { return ReadBookmarkFile(fileName, progress); });
}

void TFormImportExportFav::ButtonImportBrowserClick()
{
    const QList<TBrowserProfile> profiles = FindBrowserProfiles();
    if (profiles.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有找到其他浏览器的收藏夹。"), MB_ICONINFORMATION);
        return;
    }
    QStringList titles;
    for (const TBrowserProfile &profile : profiles)
        titles.append(profile.title);
    bool chosen = false;
    const QString title =
        QInputDialog::getItem(this, QStringLiteral("从其他浏览器导入"),
                              QStringLiteral("选择要导入收藏夹的浏览器："), titles, 0, false, &chosen);
    // getItem returns the chosen text, and indexOf maps it back to a profile. chosen is false when
    // the user cancels the list.
    const int index = titles.indexOf(title);
    if (chosen && index >= 0)
        ImportFromProfile(profiles.at(index));
}

void TFormImportExportFav::ImportFromProfile(const TBrowserProfile &profile)
{
    StartImport(
        [profile](const TImportProgress &progress) { return ReadProfileBookmarks(profile, progress); });
}

void TFormImportExportFav::StartImport(TFavoritesImport::TReader reader)
{
    // TFavoritesImport::Start would ignore a second import too, but returning here keeps
    // SetImporting from resetting the progress shown for the running one.
    if (m_import.IsRunning())
        return;
    SetImporting(true);
    m_import.Start(std::move(reader));
}

void TFormImportExportFav::SetImporting(bool importing)
{
    ButtonExport->setEnabled(!importing);
    ButtonImport->setEnabled(!importing);
    ButtonImportBrowser->setEnabled(!importing);
    ProgressImport->setVisible(importing);
    // Progress is reset on both start and end. The cancel button is re-enabled because Writing may
    // have disabled it.
    ProgressImport->setValue(0);
    ButtonCancel->setVisible(importing);
    ButtonCancel->setEnabled(true);
    LabelStatus->setText(importing ? QStringLiteral("正在导入收藏夹...") : QString());
}

void TFormImportExportFav::ImportFinished(const TImportResult &result)
{
    SetImporting(false);
    // In a deferred close no message is shown. The main window is asked to rebuild only when
    // something was written, since cancelled or failed imports report zero imported.
    if (m_closeWhenDone) {
        if (result.imported > 0 && m_mainWindow)
            PostMessage(m_mainWindow, WM_REBUILD_FAVORITES);
        close();
        return;
    }
    // A cancellation is shown in the status label, not a message box, and the window stays open.
    if (result.cancelled) {
        LabelStatus->setText(QStringLiteral("已取消导入，收藏夹没有改变。"));
        return;
    }
    if (!result.error.isEmpty()) {
        ShowMessageBox(kImportFailed + QLatin1Char('\n') + result.error, MB_ICONWARNING);
        return;
    }
    const QString counts =
        QStringLiteral("导入 %1 个，跳过 %2 个。").arg(result.imported).arg(result.skipped);
    // A source whose every link was skipped imported nothing: no success to report.
    if (result.imported == 0 && result.skipped > 0) {
        ShowMessageBox(QStringLiteral("没有可导入的新收藏：这些网址已经收藏，或者不是网页地址。\n") + counts,
                       MB_ICONINFORMATION);
        return;
    }
    // Also reached by a source with no links at all (zero imported and zero skipped), which is
    // reported as a success.
    if (m_mainWindow)
        PostMessage(m_mainWindow, WM_REBUILD_FAVORITES);
    ShowMessageBox(QStringLiteral("收藏夹导入成功！\n") + counts, MB_ICONINFORMATION);
    close();
}

void TFormImportExportFav::LabelManageClick()
{
    // Managing the favorites is left to the main window, and this dialog closes.
    if (m_mainWindow)
        PostMessage(m_mainWindow, WM_MANAGE_FAVORITES);
    close();
}
