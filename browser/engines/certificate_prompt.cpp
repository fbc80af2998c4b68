#include "browser/engines/certificate_prompt.h"

#include "common/message_box.h"

bool AskToProceedDespiteCertificateError(const QString &url, const QString &problem)
{
    const QString text =
        QStringLiteral("此网站的安全证书有问题：\r\n%1\r\n\r\n%2\r\n\r\n继续访问可能不安全。是否继续？")
            .arg(url, problem);
    return ShowMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
