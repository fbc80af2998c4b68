/*
 * Keeps the service's safe and unsafe domain lists and answers lookups for single addresses. Load
 * builds fresh containers locally and swaps them in under m_lock, so a Lookup on another thread
 * sees either the old lists or the new ones, never a half-built pair. NeedsWarning joins Lookup
 * with the set of hosts the user chose to visit anyway in this run, which VisitAnyway fills.
 */
#include "browser/services/domain_auth.h"

#include "common/qrn_function.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>

bool TDomainAuth::Load(const QJsonValue &result)
{
    QHash<QString, TDomainInfo> safe;
    QSet<QString> unsafe;
    bool complete = true;
    const QJsonObject lists = result.toObject();
    for (const QJsonValue &element : lists.value(QStringLiteral("Safe")).toArray()) {
        const QJsonObject site = element.toObject();
        const QString key = DomainKey(site.value(QStringLiteral("domain")).toString());
        // On a repeated key the loop stops and the unsafe list is never read. The safe entries
        // read so far are still swapped in, and the unsafe list becomes empty.
        if (safe.contains(key)) {
            complete = false;
            break;
        }
        safe.insert(key, {key, site.value(QStringLiteral("name")).toString()});
    }
    if (complete) {
        for (const QJsonValue &element : lists.value(QStringLiteral("UnSafe")).toArray())
            unsafe.insert(DomainKey(element.toString()));
    }
    const QMutexLocker locker(&m_lock);
    SafeDomains.swap(safe);
    UnsafeDomains.swap(unsafe);
    return complete;
}

int TDomainAuth::Lookup(const QString &url, QString *name) const
{
    const QString key = DomainKey(url);
    const QMutexLocker locker(&m_lock);
    const auto safe = SafeDomains.constFind(key);
    if (safe != SafeDomains.constEnd()) {
        if (name)
            *name = safe->Name;
        return Safe;
    }
    return UnsafeDomains.contains(key) ? Unsafe : Unknown;
}

namespace
{
QString HostOf(const QUrl &url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.host().toLower() + QLatin1Char(':') + QString::number(port);
}
} // namespace

bool TDomainAuth::NeedsWarning(const QUrl &url) const
{
    return Lookup(url.toString(QUrl::FullyEncoded)) == Unsafe && !m_visitedAnyway.contains(HostOf(url));
}

void TDomainAuth::VisitAnyway(const QUrl &url)
{
    m_visitedAnyway.insert(HostOf(url));
}
