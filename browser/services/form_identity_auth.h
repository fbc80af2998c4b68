#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The sign-in dialog a server's request for a user name and password opens.
class TFormIdentityAuth : public QDialog
{
    Q_OBJECT
public:
    explicit TFormIdentityAuth(QWidget *parent);

    // "位于 realm 的服务器 host:port 要求用户和密码。"
    void SetRequest(const QString &realm, const QString &host, int port);
    QString UserName() const;
    QString Password() const;

    QLabel *LabelPrompt;
    QLineEdit *bsSkinEditUserName;
    QLineEdit *bsSkinPasswordEdit;
};
