#pragma once

#include "browser/services/service_endpoints.h"

#include <QJsonValue>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class TDomainAuth;
class TToken;

// The main window's fields that the service configuration fills.
struct TServiceFields {
    QString ServiceHomeUrl;
    QString GameUrl;
    QJsonValue FixedFavorites;
    QJsonValue KernelDomains;
};

// The service part of the start-up worker: sign in, load the safety lists, fetch the
// configuration, then hand it to the window (fields, message 2027, message 2037), or the
// offline configuration when no sign-in succeeded. Every failure is silent; each step retries.
class TServiceStartup
{
public:
    TServiceStartup(const TServiceSettings &settings, const std::atomic<bool> &closing,
                    const std::atomic<bool> &initDone, TDomainAuth &domainAuth, QObject *window);

    static constexpr int Attempts = 3;
    int PauseMs = 1000;       // after every failed attempt
    int InitDonePollMs = 100; // while waiting for the window's start-up

    // Called on the worker with each token the service returns.
    std::function<void(std::shared_ptr<TToken>)> OnToken;
    // Runs on the window's thread, before 2027 and 2037 arrive there.
    std::function<void(const TServiceFields &)> OnFields;

    void Run();

    static QString FallbackConfig();
    static TServiceFields FallbackFields();

private:
    // False when the window started closing meanwhile.
    bool Pause(int ms) const;
    void PublishFields(const TServiceFields &fields) const;

    TServiceSettings m_settings;
    const std::atomic<bool> &m_closing;
    const std::atomic<bool> &m_initDone;
    TDomainAuth &m_domainAuth;
    QObject *m_window;
};
