#pragma once

#include "browser/engines/chromium_module.h"

#include <QWebEngineUrlSchemeHandler>

// Answers the addresses of the browser's own pages from content, which the main window gives.
class TInternalPages : public QWebEngineUrlSchemeHandler
{
public:
    using TContent = TInternalPageSource;

    TInternalPages(TContent content, QObject *parent);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Makes the scheme known to the engine: before the engine's first object is made.
    static void RegisterScheme();

private:
    TContent m_content;
};
