#pragma once

#include <QHash>
#include <QJsonValue>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

// A certified site: its registrable-domain key and its display name.
struct TDomainInfo {
    QString Domain;
    QString Name;
};

// The service's lists of certified (safe) and dangerous sites, classifying any address by its
// registrable domain. Load runs on the start-up worker while Lookup runs on the user-interface
// thread: the lists are built aside and exchanged under a lock.
class TDomainAuth
{
public:
    enum TCode { Safe = 0, Unsafe = 1, Unknown = 2 };

    // Fills both lists from the GetDomain result. A key repeated in "Safe" ends the load there
    // ("Duplicates not allowed": false); what was read before it stays.
    bool Load(const QJsonValue &result);
    // The code of an address; `name` is set for a safe one only.
    int Lookup(const QString &url, QString *name = nullptr) const;
    // Whether a page of url first shows the warning: its site is unsafe and the user has not
    // chosen, in this run, to visit url's host anyway.
    bool NeedsWarning(const QUrl &url) const;
    // The user chose to visit url's host despite the warning; it holds until the browser closes.
    void VisitAnyway(const QUrl &url);

private:
    QSet<QString> m_visitedAnyway; // hosts with their port
    mutable QMutex m_lock;
    QHash<QString, TDomainInfo> SafeDomains;
    QSet<QString> UnsafeDomains; // keys in lower case
};
