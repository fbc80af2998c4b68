#include "browser/favorites_history/form_import_export_fav.h"

#include "browser/favorites_history/favorites.h"
#include "common/messages.h"
#include "common/message_box.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

const QString kBookmarkFilter = QStringLiteral("*.htm;*.html (*.htm *.html)");

QPointer<TFormImportExportFav> g_openWindow;

} // namespace

TFormImportExportFav *TFormImportExportFav::Open(QObject *mainWindow, TFavorites &favorites, QWidget *parent)
{
    if (!g_openWindow) {
        g_openWindow = new TFormImportExportFav(mainWindow, favorites, parent);
        g_openWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_openWindow->show();
    g_openWindow->raise();
    g_openWindow->activateWindow();
    return g_openWindow;
}

TFormImportExportFav::TFormImportExportFav(QObject *mainWindow, TFavorites &favorites, QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_favorites(favorites)
{
    setWindowTitle(QStringLiteral("导入/导出收藏夹"));
    setFixedSize(299, 180);
    auto *buttonExport = new QPushButton(QStringLiteral("导出至HTML文件"), this);
    buttonExport->setObjectName(QStringLiteral("ButtonExport"));
    auto *buttonImport = new QPushButton(QStringLiteral("从HTML文件导入"), this);
    buttonImport->setObjectName(QStringLiteral("ButtonImport"));
    auto *labelManage = new QLabel(QStringLiteral("<a href=\"#\">整理收藏夹</a>"), this);
    labelManage->setObjectName(QStringLiteral("LabelManage"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buttonExport);
    layout->addWidget(buttonImport);
    layout->addStretch();
    layout->addWidget(labelManage, 0, Qt::AlignRight);

    connect(buttonExport, &QPushButton::clicked, this, &TFormImportExportFav::ButtonExportClick);
    connect(buttonImport, &QPushButton::clicked, this, &TFormImportExportFav::ButtonImportClick);
    connect(labelManage, &QLabel::linkActivated, this, &TFormImportExportFav::LabelManageClick);
    connect(&m_document, &TBookmarkDocument::DocumentComplete, this, &TFormImportExportFav::DocumentComplete);
}

void TFormImportExportFav::ButtonExportClick()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kBookmarkFilter);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ExportTo(dialog.selectedFiles().constFirst());
}

void TFormImportExportFav::ExportTo(const QString &fileName)
{
    if (!ExportFavs(m_favorites, fileName)) {
        ShowMessageBox(QStringLiteral("收藏夹导出失败！"), MB_ICONWARNING);
        return;
    }
    ShowMessageBox(QStringLiteral("收藏夹导出成功！"), MB_ICONINFORMATION);
    close();
}

void TFormImportExportFav::ButtonImportClick()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QString(), QString(), kBookmarkFilter);
    if (!fileName.isEmpty())
        ImportFrom(fileName);
}

void TFormImportExportFav::ImportFrom(const QString &fileName)
{
    m_document.Navigate(fileName);
}

void TFormImportExportFav::DocumentComplete(bool ok)
{
    if (!ok || !ImportFavs(m_favorites, m_document.Document())) {
        ShowMessageBox(QStringLiteral("收藏夹导入失败！"), MB_ICONWARNING);
        return;
    }
    if (m_mainWindow)
        PostMessage(m_mainWindow, WM_REBUILD_FAVORITES);
    ShowMessageBox(QStringLiteral("收藏夹导入成功！"), MB_ICONINFORMATION);
    close();
}

void TFormImportExportFav::LabelManageClick()
{
    if (m_mainWindow)
        PostMessage(m_mainWindow, WM_MANAGE_FAVORITES);
    close();
}
