#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class TFavorites;

// Adds the current page to the favorites; on success asks the main window to rebuild the bar.
class TFormAddToFav : public QDialog
{
    Q_OBJECT
public:
    TFormAddToFav(QObject *mainWindow, TFavorites &favorites, const QString &name, const QString &url,
                  QWidget *parent = nullptr);

private:
    void ButtonOkClick();

    QPointer<QObject> m_mainWindow;
    TFavorites &m_favorites;
    QString m_url;
    QLineEdit *EditName;
};
