/*
 * Maps each host to the engine chosen for it, keyed by the MD5 hex of the host text. LoadKernels
 * fills the map from sb_domain_kernel. StoreKernel writes a user's choice to both the map and the
 * table, while AddServiceDomains adds the service's IE list to the map only. FindKernel and
 * IsListedForIe read the map. A successful load replaces the whole map, so service entries are
 * lost after LoadKernels until the list is added again.
 */
#include "browser/engines/domain_kernel.h"

#include "browser/engines/external_scheme.h"
#include "browser/store/db.h"
#include "common/qrn_function.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace
{
// The host an address is kept under; user information is never part of it.
QString HostOf(const QString &url)
{
    // The address is trimmed before its user part is dropped, so surrounding spaces do not change
    // the key.
    return UrlHost(UrlWithoutUserInfo(url.trimmed()));
}

TKernelInfo makeInfo(const QString &host, quint8 kernel)
{
    // Domain keeps at most 260 characters, but the key is still hashed from the whole host.
    return TKernelInfo{host.left(TDomainKernel::MaxDomainLength), kernel};
}
} // namespace

TDomainKernel::TDomainKernel(TDb &db) : m_db(db)
{
    LoadKernels();
}

void TDomainKernel::LoadKernels()
{
    const auto rows = m_db.Query(QStringLiteral("SELECT * FROM sb_domain_kernel"));
    // A failed query leaves the map as it was.
    if (!rows)
        return;
    m_kernels.clear();
    for (; !rows->Eof(); rows->Next()) {
        const QString host = rows->FieldAsString(QStringLiteral("domain"));
        // Rows are keyed by their stored domain text as it stands, without passing through HostOf.
        m_kernels.insert(Md5Hex(host),
                         makeInfo(host, quint8(rows->FieldAsInteger(QStringLiteral("kernel")))));
    }
}

TKernelInfo TDomainKernel::FindKernel(const QString &url) const
{
    return m_kernels.value(Md5Hex(HostOf(url)));
}

bool TDomainKernel::IsListedForIe(const QString &url) const
{
    const TKernelInfo stored = FindKernel(url);
    // An unknown host gives an empty Domain, which fails the check here whatever Kernel holds.
    return IsHttpScheme(QUrl(url.trimmed())) && !stored.Domain.isEmpty() && stored.Kernel == KernelIe;
}

void TDomainKernel::StoreKernel(const QString &url, quint8 kernel)
{
    const QString address = url.trimmed();
    // Empty and about:blank addresses are never stored.
    if (address.isEmpty() || address.toLower() == QLatin1String("about:blank"))
        return;
    const QString host = HostOf(address);
    const QString key = Md5Hex(host);
    // Update or insert is decided by the map: a host known only from the service list gets an
    // UPDATE that touches no row, so that choice lasts for this run only.
    const bool known = m_kernels.remove(key) > 0;
    m_kernels.insert(key, makeInfo(host, kernel));
    if (known)
        m_db.Execute(QStringLiteral("UPDATE sb_domain_kernel SET kernel = ? WHERE domain = ?"),
                     {kernel, host});
    else
        m_db.Execute(QStringLiteral("INSERT INTO sb_domain_kernel (domain, kernel) VALUES (?, ?)"),
                     {host, kernel});
}

void TDomainKernel::AddServiceDomains(const QJsonValue &list)
{
    if (!list.isArray())
        return;
    for (const QJsonValue &element : list.toArray()) {
        const QString text = element.toObject().value(QStringLiteral("domain")).toString();
        // Service entries are keyed by UrlHost of the text but keep the text as given in Domain;
        // they replace any choice held in memory for that host.
        const QString key = Md5Hex(UrlHost(text));
        m_kernels.remove(key);
        m_kernels.insert(key, makeInfo(text, KernelIe));
    }
}
