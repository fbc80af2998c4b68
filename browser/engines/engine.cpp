#include "browser/engines/engine.h"

#include <QUrl>

QUrl AddressToUrl(const QString &address)
{
    return QUrl::fromUserInput(address.trimmed());
}
