#pragma once

#include <QString>

class QAuthenticator;
class QUrl;

// Who asks for a sign-in: the server (host and port) and the realm it names.
struct TAuthTarget {
    static constexpr int MaxText = 260;
    QString Host;
    int Port = 0;
    QString Realm;

    bool operator==(const TAuthTarget &other) const
    {
        return Host == other.Host && Port == other.Port && Realm == other.Realm;
    }
};

// The target of one engine request (texts cut to MaxText, the default port of the scheme).
TAuthTarget AuthTargetOf(const QUrl &url, const QString &realm);

// A user name and password typed for one server's sign-in, waiting for that server's repeated
// request. They answer only the host, port and realm they were typed for, and only once.
class TPendingCredentials
{
public:
    void Offer(const TAuthTarget &target, const QString &user, const QString &password);
    // Fills the authenticator and forgets the credentials when the target is theirs.
    bool Answer(const TAuthTarget &target, QAuthenticator *authenticator);
    void Clear();
    bool IsEmpty() const { return m_user.isEmpty(); }

private:
    TAuthTarget m_target;
    QString m_user;
    QString m_password;
};
