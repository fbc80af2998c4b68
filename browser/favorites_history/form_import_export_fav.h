#pragma once

#include "browser/favorites_history/bookmark_file.h"

#include <QDialog>
#include <QPointer>

class TFavorites;

// Export to and import from a bookmark file. Modeless; frees itself when closed.
class TFormImportExportFav : public QDialog
{
    Q_OBJECT
public:
    // Shows the window that is already open, or opens one. Without a main window a successful
    // import and the organize link post nothing.
    static TFormImportExportFav *Open(QObject *mainWindow, TFavorites &favorites, QWidget *parent = nullptr);

    TFormImportExportFav(QObject *mainWindow, TFavorites &favorites, QWidget *parent = nullptr);

    // What the two buttons do once a file is chosen.
    void ExportTo(const QString &fileName);
    void ImportFrom(const QString &fileName);

private:
    void ButtonExportClick();
    void ButtonImportClick();
    void LabelManageClick();
    void DocumentComplete(bool ok);

    QPointer<QObject> m_mainWindow;
    TFavorites &m_favorites;
    TBookmarkDocument m_document;
};
