/*
 * Builds the sign-in target of a request and keeps one offered user name and password until a
 * request with an equal target takes them.
 */
#include "browser/engines/pending_credentials.h"

#include <QAuthenticator>
#include <QUrl>

TAuthTarget AuthTargetOf(const QUrl &url, const QString &realm)
{
    TAuthTarget target;
    target.Host = url.host().left(TAuthTarget::MaxText);
    target.Port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    target.Realm = realm.left(TAuthTarget::MaxText);
    return target;
}

void TPendingCredentials::Offer(const TAuthTarget &target, const QString &user, const QString &password)
{
    m_target = target;
    m_user = user;
    m_password = password;
}

bool TPendingCredentials::Answer(const TAuthTarget &target, QAuthenticator *authenticator)
{
    // Emptiness is judged by the user name alone, and the Clear after filling makes each offer
    // answer only once.
    if (IsEmpty() || !(target == m_target))
        return false;
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
    Clear();
    return true;
}

void TPendingCredentials::Clear()
{
    m_target = TAuthTarget();
    m_user.clear();
    m_password.clear();
}
