#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>

class TDb;

enum TKernel : quint8 { KernelChromium = 0, KernelIe = 1, KernelOptions = 2 };

// The engine last used for a host. An empty Domain means "not found".
struct TKernelInfo {
    QString Domain; // host text, at most 260 characters kept
    quint8 Kernel = 0;
};

// Remembers per host which engine the user chose, in memory and in sb_domain_kernel.
class TDomainKernel
{
public:
    explicit TDomainKernel(TDb &db);

    void LoadKernels();
    TKernelInfo FindKernel(const QString &url) const;
    // Whether the compatibility engine shows url: an http or https address whose host is
    // listed for it (by the user's switch or the service's list).
    bool IsListedForIe(const QString &url) const;
    void StoreKernel(const QString &url, quint8 kernel);
    // The service's list of hosts that must use IE: applied in memory only.
    void AddServiceDomains(const QJsonValue &list);

    static constexpr int MaxDomainLength = 260;

private:
    TDb &m_db;
    QHash<QString, TKernelInfo> m_kernels; // Md5Hex(host) -> record
};
