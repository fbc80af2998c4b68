/*
 * Adds a favorite or edits one addressed by its id or by its old address; the mode is Add from the
 * constructor until EditById or EditByUrl switches it before exec. The OK button trims both
 * fields, requires both to be non-empty, stores through TFavorites in the current mode and accepts
 * only when that succeeds, so a caller that sees Accepted can read Name, Url and Id as stored.
 */
#include "browser/favorites_history/form_new_fav.h"

#include "browser/favorites_history/favorites.h"
#include "common/message_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormNewFav::TFormNewFav(TFavorites &favorites, QWidget *parent)
    : QDialog(parent), m_favorites(favorites), EditName(new QLineEdit(this)), EditUrl(new QLineEdit(this)),
      ButtonOk(new QPushButton(QStringLiteral("添加"), this))
{
    setWindowTitle(QStringLiteral("新建收藏夹"));
    setFixedSize(337, 151);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditUrl->setObjectName(QStringLiteral("EditUrl"));
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    auto *buttonCancel = new QPushButton(QStringLiteral("取消"), this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("网页标题："), EditName);
    fields->addRow(QStringLiteral("网页地址："), EditUrl);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(ButtonOk, &QPushButton::clicked, this, &TFormNewFav::ButtonOkClick);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormNewFav::EditById(const QString &id, const QString &name, const QString &url)
{
    m_id = id;
    SetEdit(TMode::EditById, name, url);
}

void TFormNewFav::EditByUrl(const QString &name, const QString &url)
{
    // The old address is what UpdateFavByUrl looks up, so the stored favorite is still found after
    // the user changes the address field.
    m_oldUrl = url;
    SetEdit(TMode::EditByUrl, name, url);
}

void TFormNewFav::SetEdit(TMode mode, const QString &name, const QString &url)
{
    m_mode = mode;
    EditName->setText(name);
    EditUrl->setText(url);
    // Only the caption changes here; which TFavorites call runs is decided by m_mode.
    ButtonOk->setText(QStringLiteral("确定"));
}

QString TFormNewFav::Name() const
{
    return EditName->text();
}

QString TFormNewFav::Url() const
{
    return EditUrl->text();
}

void TFormNewFav::ButtonOkClick()
{
    // The trimmed text is written back into the fields, so Name() and Url() already return it,
    // both for the checks and after accept.
    EditName->setText(EditName->text().trimmed());
    EditUrl->setText(EditUrl->text().trimmed());
    if (Name().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入网页标题！"), MB_ICONWARNING);
        EditName->setFocus();
        return;
    }
    if (Url().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入网页地址！"), MB_ICONWARNING);
        EditUrl->setFocus();
        return;
    }

    bool stored = false;
    switch (m_mode) {
    case TMode::EditById: stored = m_favorites.UpdateFavById(m_id, Name(), Url()); break;
    case TMode::EditByUrl: stored = m_favorites.UpdateFavByUrl(Name(), m_oldUrl, Url()); break;
    // An add writes the new favorite's id into m_id, which Id() then returns to the caller.
    case TMode::Add: stored = m_favorites.AddFav(Name(), Url(), QStringLiteral("65535"), &m_id); break;
    }
    // On failure the dialog stays open with the user's input for another try.
    if (stored)
        accept();
    else
        ShowMessageBox(m_mode == TMode::Add ? QStringLiteral("添加收藏失败！")
                                            : QStringLiteral("修改收藏失败！"),
                       MB_ICONWARNING);
}
