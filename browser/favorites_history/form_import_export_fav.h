#pragma once

#include "browser/favorites_history/browser_profiles.h"
#include "browser/favorites_history/favorites_import.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class TFavorites;

// Export to and import from a bookmark file, and import from other browsers. Modeless; frees
// itself when closed. An import runs on a worker with a progress bar and a cancel button.
class TFormImportExportFav : public QDialog
{
    Q_OBJECT
public:
    // Shows the window that is already open, or opens one. Without a main window a successful
    // import and the organize link post nothing.
    static TFormImportExportFav *Open(QObject *mainWindow, TFavorites &favorites, QWidget *parent = nullptr);
    // Where the file dialogs start: the user's documents folder, else the download folder.
    static QString StartFolder();

    TFormImportExportFav(QObject *mainWindow, TFavorites &favorites, QWidget *parent = nullptr);

    // Writes a bookmark file: ours (ExportFavs) or the one other browsers read.
    using TExporter = bool (*)(TFavorites &favorites, const QString &fileName);

    // What the buttons do once a file or profile is chosen.
    void ExportTo(const QString &fileName, TExporter exporter = ExportFavs);
    void ImportFrom(const QString &fileName);
    void ImportFromProfile(const TBrowserProfile &profile);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ButtonExportClick(TExporter exporter);
    void ButtonImportClick();
    void ButtonImportBrowserClick();
    void LabelManageClick();
    void StartImport(TFavoritesImport::TReader reader);
    void ImportFinished(const TImportResult &result);
    void SetImporting(bool importing);
    bool CloseWhenImportEnds();

    QPointer<QObject> m_mainWindow;
    TFavorites &m_favorites;
    TFavoritesImport m_import;
    QPushButton *ButtonExport;
    QPushButton *ButtonExportOthers;
    QPushButton *ButtonImport;
    QPushButton *ButtonImportBrowser;
    QProgressBar *ProgressImport;
    QPushButton *ButtonCancel;
    QLabel *LabelStatus;
    // Closed while importing: hidden until the worker ends, then really closed.
    bool m_closeWhenDone = false;
};
