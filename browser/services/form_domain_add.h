#pragma once

#include "browser/services/service_endpoints.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TToken;

// "品牌官网安全认证信息": a site owner's application for the certified badge, sent to the
// service with the start-up sign-in's token.
class TFormDomainAdd : public QDialog
{
    Q_OBJECT
public:
    TFormDomainAdd(std::shared_ptr<TToken> token, const TServiceSettings &settings, QWidget *parent);

    QLineEdit *bsSkinEditWebsiteName;
    QLineEdit *bsSkinEditDomain;
    QLineEdit *bsSkinEditContacts;
    QLineEdit *bsSkinEditApplyTime;
    QComboBox *bsSkinComboBoxExpireTime;
    QLineEdit *bsSkinEditMobile;
    QLineEdit *bsSkinEditPhone;
    QLineEdit *bsSkinEditCompanyAddress;
    QLineEdit *bsSkinEditCompanyName;
    QLineEdit *bsSkinEditLicenseNum;
    QLineEdit *bsSkinEditQQ;
    QPushButton *bsSkinButtonOK;
    QPushButton *bsSkinButtonCancel;

    // The OK button: check the required fields in order, then send the application.
    void Submit();
    // The application as sent: the ten members, all texts.
    QByteArray ApplicationJson() const;

private:
    std::shared_ptr<TToken> m_token;
    TServiceSettings m_settings;
};
