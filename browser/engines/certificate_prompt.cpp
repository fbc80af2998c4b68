/*
 * Puts a certificate error to the user as a Yes/No warning box, and keeps for the whole run a set
 * of servers whose certificate failed, keyed by lower-case host and port.
 */
#include "browser/engines/certificate_prompt.h"

#include "common/message_box.h"

#include <QSet>
#include <QUrl>

namespace
{
QSet<QString> &ServersWithProblems()
{
    static QSet<QString> servers;
    return servers;
}

QString ServerOf(const QUrl &url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(443));
}
} // namespace

bool AskToProceedDespiteCertificateError(const QString &url, const QString &problem)
{
    const QString text =
        QStringLiteral("此网站的安全证书有问题：\r\n%1\r\n\r\n%2\r\n\r\n继续访问可能不安全。是否继续？")
            .arg(url, problem);
    return ShowMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void NoteCertificateProblem(const QUrl &url)
{
    ServersWithProblems().insert(ServerOf(url));
}

bool HadCertificateProblem(const QUrl &url)
{
    return ServersWithProblems().contains(ServerOf(url));
}
