/*
 * Sets the Accept-Language header of every request the profile sends to zh-CN.
 */
#include "browser/engines/chromium/request_headers.h"

void TRequestHeaders::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    info.setHttpHeader(QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("zh-CN"));
}
