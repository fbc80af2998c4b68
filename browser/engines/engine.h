#pragma once

#include "browser/engines/script_dialog_guard.h"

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

// A Qt web view class as an engine (the compatibility engine is one; the Chromium engine lives
// in its own module).
template <typename WebView> class TEngineView : public WebView, public TEngine
{
public:
    using WebView::WebView;

    QWidget *View() override { return this; }
    void Load(const QString &address) override
    {
        ScriptDialogs.Reset();
        this->load(AddressToUrl(address));
    }
    bool IsLoading() const override { return m_loading; }
    void GoBack() override { this->back(); }
    void GoForward() override { this->forward(); }
    void Reload() override { this->reload(); }
    void StopLoading() override { this->stop(); }

    TScriptDialogGuard ScriptDialogs;

protected:
    bool m_loading = false;
};
