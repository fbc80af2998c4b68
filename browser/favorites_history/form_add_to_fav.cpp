/*
 * Dialog that stores the given page in the local favorites under a title the user can edit.
 * ButtonOkClick trims the title and refuses an empty one, then adds the favorite with a fixed
 * ranking string. Only after a successful add does it post WM_REBUILD_FAVORITES to the main window
 * and close with accept. Cancel rejects without touching the favorites.
 */
#include "browser/favorites_history/form_add_to_fav.h"

#include "browser/favorites_history/favorites.h"
#include "common/messages.h"
#include "common/message_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_mainWindow is a QPointer, so if the main window has been destroyed it is simply not notified.
TFormAddToFav::TFormAddToFav(QObject *mainWindow, TFavorites &favorites, const QString &name,
                             const QString &url, QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_favorites(favorites), m_url(url),
      EditName(new QLineEdit(name, this))
{
    setWindowTitle(QStringLiteral("添加到收藏夹"));
    setFixedSize(337, 151);
    EditName->setObjectName(QStringLiteral("EditName"));
    auto *buttonOk = new QPushButton(QStringLiteral("添加"), this);
    buttonOk->setObjectName(QStringLiteral("ButtonOk"));
    buttonOk->setDefault(true);
    auto *buttonCancel = new QPushButton(QStringLiteral("取消"), this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("网页标题："), EditName);
    fields->addRow(QStringLiteral("创建位置："), new QLabel(QStringLiteral("本地收藏夹"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(buttonOk, &QPushButton::clicked, this, &TFormAddToFav::ButtonOkClick);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAddToFav::ButtonOkClick()
{
    const QString name = EditName->text().trimmed();
    // Writes the trimmed text back so the field shows exactly what would be stored.
    EditName->setText(name);
    if (name.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入网页标题！"), MB_ICONWARNING);
        EditName->setFocus();
        return;
    }
    // On failure the dialog stays open with the title kept, so the user can try again.
    if (!m_favorites.AddFav(name, m_url, QStringLiteral("65535"))) {
        ShowMessageBox(QStringLiteral("添加收藏失败！"), MB_ICONWARNING);
        return;
    }
    if (m_mainWindow)
        PostMessage(m_mainWindow, WM_REBUILD_FAVORITES);
    accept();
}
