#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Every request of the Chromium engine asks for Chinese pages.
class TRequestHeaders : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
