#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TFavorites;

// New favorite, or editing one chosen by id or by address. Accepted only once stored.
class TFormNewFav : public QDialog
{
    Q_OBJECT
public:
    // Add mode.
    explicit TFormNewFav(TFavorites &favorites, QWidget *parent = nullptr);

    void EditById(const QString &id, const QString &name, const QString &url);
    void EditByUrl(const QString &name, const QString &url);

    QString Name() const;
    QString Url() const;
    // The edited favorite's id, or the new row's id after an add (empty in edit-by-address mode).
    QString Id() const { return m_id; }

private:
    enum class TMode { Add, EditById, EditByUrl };

    void SetEdit(TMode mode, const QString &name, const QString &url);
    void ButtonOkClick();

    TFavorites &m_favorites;
    TMode m_mode = TMode::Add;
    QString m_id;
    QString m_oldUrl;
    QLineEdit *EditName;
    QLineEdit *EditUrl;
    QPushButton *ButtonOk;
};
