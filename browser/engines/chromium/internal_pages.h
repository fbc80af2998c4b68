#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <functional>

// Answers the addresses of the browser's own pages from content, which the main window gives.
class TInternalPages : public QWebEngineUrlSchemeHandler
{
public:
    using TContent = std::function<QByteArray(const QUrl &url)>;

    TInternalPages(TContent content, QObject *parent);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Makes the scheme known to the engine: before the engine's first object is made.
    static void RegisterScheme();

private:
    TContent m_content;
};
