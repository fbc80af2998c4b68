#include "browser/engines/engine.h"

#include <QUrl>

QUrl AddressToUrl(const QString &address)
{
    return QUrl::fromUserInput(address.trimmed());
}

void TEngine::GoOnDespiteWarning(const QUrl &url)
{
    if (VisitedDespiteWarning)
        VisitedDespiteWarning(url);
    Load(url.toString(QUrl::FullyEncoded));
}
