/*
 * Collects a site owner's certification application in a form and sends it as one compact JSON
 * text through the GeneralApi/AddDomain call, using the token the dialog was given. Submit first
 * trims the editable texts in place, then stops at the first empty required field with a message
 * and gives that field focus. Only then does it build the JSON with ApplicationJson and send it. A
 * false result and a TApiError both end in the same failure message and leave the dialog open;
 * success shows a message and accepts.
 */
#include "browser/services/form_domain_add.h"

#include "browser/services/base_api.h"
#include "common/message_box.h"
#include "common/qrn_function.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Shown to the user in the help line under the form.
const char *const kCustomerServiceQq = "800012345";
} // namespace

TFormDomainAdd::TFormDomainAdd(std::shared_ptr<TToken> token, const TServiceSettings &settings,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_token(std::move(token)),
      m_settings(settings)
{
    setWindowTitle(QStringLiteral("品牌官网安全认证信息"));
    const auto edit = [this](const char *name) {
        auto *line = new QLineEdit(this);
        line->setObjectName(QLatin1String(name));
        return line;
    };
    bsSkinEditWebsiteName = edit("bsSkinEditWebsiteName");
    bsSkinEditDomain = edit("bsSkinEditDomain");
    bsSkinEditContacts = edit("bsSkinEditContacts");
    // The application date is filled in once, at construction, and is read-only; it is not part of
    // the JSON that is sent.
    bsSkinEditApplyTime = edit("bsSkinEditApplyTime");
    bsSkinEditApplyTime->setReadOnly(true);
    bsSkinEditApplyTime->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    bsSkinComboBoxExpireTime = new QComboBox(this);
    bsSkinComboBoxExpireTime->setObjectName(QStringLiteral("bsSkinComboBoxExpireTime"));
    // The term choices, in years; the chosen text is sent unchanged as expire_time.
    bsSkinComboBoxExpireTime->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")});
    bsSkinComboBoxExpireTime->setCurrentIndex(0);
    bsSkinEditMobile = edit("bsSkinEditMobile");
    bsSkinEditPhone = edit("bsSkinEditPhone");
    bsSkinEditCompanyAddress = edit("bsSkinEditCompanyAddress");
    bsSkinEditCompanyName = edit("bsSkinEditCompanyName");
    bsSkinEditLicenseNum = edit("bsSkinEditLicenseNum");
    bsSkinEditQQ = edit("bsSkinEditQQ");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("显示名："), bsSkinEditWebsiteName);
    form->addRow(QStringLiteral("域名："), bsSkinEditDomain);
    form->addRow(QStringLiteral("联系人："), bsSkinEditContacts);
    form->addRow(QStringLiteral("申请时间："), bsSkinEditApplyTime);
    auto *term = new QHBoxLayout;
    term->addWidget(bsSkinComboBoxExpireTime);
    term->addWidget(new QLabel(QStringLiteral("年"), this));
    term->addStretch();
    form->addRow(QStringLiteral("开通时长："), term);
    form->addRow(QStringLiteral("手机号："), bsSkinEditMobile);
    form->addRow(QStringLiteral("电话："), bsSkinEditPhone);
    form->addRow(QStringLiteral("公司地址："), bsSkinEditCompanyAddress);
    form->addRow(QStringLiteral("公司名称："), bsSkinEditCompanyName);
    form->addRow(QStringLiteral("营业执照号："), bsSkinEditLicenseNum);
    form->addRow(QStringLiteral("QQ号："), bsSkinEditQQ);

    auto *help =
        new QLabel(QStringLiteral("如有疑问，请联系客服QQ：%1").arg(QLatin1String(kCustomerServiceQq)), this);
    bsSkinButtonOK = new QPushButton(QStringLiteral("确定"), this);
    bsSkinButtonOK->setObjectName(QStringLiteral("bsSkinButtonOK"));
    bsSkinButtonOK->setDefault(true);
    bsSkinButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    bsSkinButtonCancel->setObjectName(QStringLiteral("bsSkinButtonCancel"));
    connect(bsSkinButtonOK, &QPushButton::clicked, this, &TFormDomainAdd::Submit);
    connect(bsSkinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButtonOK);
    buttons->addWidget(bsSkinButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addLayout(buttons);
    // With a fixed size constraint, the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QByteArray TFormDomainAdd::ApplicationJson() const
{
    const QJsonObject application{{QStringLiteral("website_name"), bsSkinEditWebsiteName->text()},
                                  {QStringLiteral("domain"), DomainKey(bsSkinEditDomain->text())},
                                  {QStringLiteral("contacts"), bsSkinEditContacts->text()},
                                  {QStringLiteral("expire_time"), bsSkinComboBoxExpireTime->currentText()},
                                  {QStringLiteral("mobile"), bsSkinEditMobile->text()},
                                  {QStringLiteral("phone"), bsSkinEditPhone->text()},
                                  {QStringLiteral("company_address"), bsSkinEditCompanyAddress->text()},
                                  {QStringLiteral("company_name"), bsSkinEditCompanyName->text()},
                                  {QStringLiteral("license_num"), bsSkinEditLicenseNum->text()},
                                  {QStringLiteral("qq"), bsSkinEditQQ->text()}};
    return QJsonDocument(application).toJson(QJsonDocument::Compact);
}

void TFormDomainAdd::Submit()
{
    // Trimming writes back into the edits, so the user sees the values that were checked and sent.
    // A field holding only spaces counts as empty in the check below.
    for (QLineEdit *line :
         {bsSkinEditWebsiteName, bsSkinEditDomain, bsSkinEditContacts, bsSkinEditMobile, bsSkinEditPhone,
          bsSkinEditCompanyAddress, bsSkinEditCompanyName, bsSkinEditLicenseNum, bsSkinEditQQ})
        line->setText(line->text().trimmed());
    // The checks run in this order: with both the display name and the mobile number empty, only
    // the display-name message is shown.
    const std::pair<QLineEdit *, const char *> required[] = {{bsSkinEditWebsiteName, "请输入显示名！"},
                                                             {bsSkinEditDomain, "请输入域名！"},
                                                             {bsSkinEditContacts, "请输入联系人！"},
                                                             {bsSkinEditMobile, "请输入手机号！"}};
    for (const auto &[line, message] : required) {
        if (line->text().isEmpty()) {
            ShowMessageBox(QString::fromUtf8(message), MB_OK | MB_ICONINFORMATION);
            line->setFocus();
            return;
        }
    }

    bool added = false;
    try {
        // Each submission makes a fresh client that carries the shared token; the dialog never
        // requests a token itself.
        TUserApi api(m_settings);
        api.Token = m_token;
        // The result is read as a JSON boolean, so any other value, such as a string or an object,
        // becomes false.
        added = api.Request(QStringLiteral("GeneralApi"), QStringLiteral("AddDomain"),
                            {{QStringLiteral("json"), QString::fromUtf8(ApplicationJson())}})
                    .toBool();
    } catch (const TApiError &) {
        // Every TApiError, whatever its message, is reported the same way as a false result.
        added = false;
    }
    if (!added) {
        ShowMessageBox(QStringLiteral("认证信息添加失败！"), MB_OK | MB_ICONWARNING);
        return;
    }
    ShowMessageBox(QStringLiteral("认证信息添加成功！"), MB_OK | MB_ICONINFORMATION);
    accept();
}
