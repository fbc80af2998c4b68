/*
 * Asks for a user name and password for a server. The caller sets the realm, host and port with
 * SetRequest and reads UserName and Password afterwards. OK accepts and Cancel rejects, and a
 * fixed warning says the credentials are sent without a secure link.
 */
#include "browser/services/form_identity_auth.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormIdentityAuth::TFormIdentityAuth(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("身份认证"));
    // Clearing this flag removes the title-bar help button that dialogs get on some platforms.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    LabelPrompt = new QLabel(this);
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    LabelPrompt->setWordWrap(true);
    LabelPrompt->setTextFormat(Qt::PlainText); // the realm is the server's text
    layout->addWidget(LabelPrompt);
    auto *warning = new QLabel(
        QStringLiteral("警告：此服务器要求以不安全的方式发送你的用户名和密码（没有安全链接的基本认证）。"),
        this);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    auto *form = new QFormLayout;
    bsSkinEditUserName = new QLineEdit(this);
    bsSkinEditUserName->setObjectName(QStringLiteral("bsSkinEditUserName"));
    bsSkinPasswordEdit = new QLineEdit(this);
    bsSkinPasswordEdit->setObjectName(QStringLiteral("bsSkinPasswordEdit"));
    bsSkinPasswordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), bsSkinEditUserName);
    form->addRow(QStringLiteral("密码："), bsSkinPasswordEdit);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Only the width is fixed; the height follows the wrapped prompt and warning.
    setFixedWidth(400);
}

void TFormIdentityAuth::SetRequest(const QString &realm, const QString &host, int port)
{
    // For example, realm "Office", host "intranet" and port 8080 give "位于 Office 的服务器
    // intranet:8080 要求用户和密码。".
    LabelPrompt->setText(
        QStringLiteral("位于 %1 的服务器 %2:%3 要求用户和密码。").arg(realm, host).arg(port));
}

QString TFormIdentityAuth::UserName() const
{
    return bsSkinEditUserName->text();
}

QString TFormIdentityAuth::Password() const
{
    return bsSkinPasswordEdit->text();
}
