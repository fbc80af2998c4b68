#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// What both engines offer the rest of the browser, so callers branch on the kernel only
// where the engines really differ.
class TEngine
{
public:
    virtual ~TEngine() = default;

    virtual QWidget *View() = 0;
    // Loads an address as typed: text without a scheme is taken as an http address.
    virtual void Load(const QString &address) = 0;
    // The current main-frame address ("about:blank" before anything loaded).
    virtual QString Address() const = 0;
    virtual QString PageTitle() const = 0;
    virtual bool IsLoading() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void StopLoading() = 0;
};

// The URL an engine loads for a typed address (no scheme: http; a path: a file).
QUrl AddressToUrl(const QString &address);
